# Files that stay out of the unity batches: each defines, in its own unnamed namespace, a
# name another file of its target defines too (a log area, a helper, an options struct), or
# a type whose linkage a batch would change. Paths from the project's root.
set(PAVONA_UNITY_OWN_UNIT
  app/KLFeedbackViewController.cc
  keyboard/candidates/KLCandidateView.cc
  keyboard/data/KLDataOperate.cc
  keyboard/data/KLEnglishOperator.cc
  keyboard/data/KLNineKeyAtomicSearch.cc
  keyboard/data/KLNineKeySearchPool.cc
  keyboard/data/KLResourceManager.cc
  keyboard/data/KLSQLiteDatabase.cc
  keyboard/data/KLUserDictOperate.cc
  keyboard/data/KLUserSymbolOperate.cc
  platform/BinaryPlistReader.cc
  platform/HttpClient.cc
  platform/NotificationCenter.cc
  platform/TextMeasurer.cc
  tests/keyboard/candidates/KLIPadSelectionViewTest.cc
  tests/keyboard/candidates/KLSmallCandidateViewsTest.cc
  tests/keyboard/data/KLSentenceCutTest.cc
  tests/keyboard/data/KLUserDictUploadTest.cc
  tests/keyboard/expressions/KLEmojiStringViewTest.cc
  tests/keyboard/expressions/KLEmojiWordViewTest.cc
  tests/keyboard/host/KL26KeyBoardViewTest.cc
  tests/keyboard/host/KLKeyboardBaseViewTest.cc
  tools/pavona/AppCommand.cc
  tools/pavona/SimCommand.cc
)

# Called once all targets exist: marks the files above in every folder that builds a target.
function(pavona_unity_exclusions)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(todo ${PROJECT_SOURCE_DIR})
  while(todo)
    list(POP_FRONT todo dir)
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
    list(APPEND todo ${subs})
  endwhile()
  list(TRANSFORM PAVONA_UNITY_OWN_UNIT PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE files)
  set_source_files_properties(${files} DIRECTORY ${dirs}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
