#include "keyboard/host/QwertyMode.h"

namespace pavona {

namespace {

QwertyList toggled(QwertyList list, QwertyList key) {
  return list == key ? QwertyList::kNone : key;
}

}  // namespace

QwertyMode nextMode(const QwertyMode& mode, QwertyModeKey key) {
  QwertyMode m = mode;
  // In Chinese the shift key's place holds the comma: there is no shift there.
  const bool shift = !mode.chinese();
  switch (key) {
    case QwertyModeKey::kShift:
      if (shift) m.shift = mode.shift == QwertyShift::kOff ? QwertyShift::kOnce : QwertyShift::kOff;
      break;
    case QwertyModeKey::kShiftDoubleTap:
    case QwertyModeKey::kShiftHeld:
      if (shift) m.shift = QwertyShift::kLocked;
      break;
    case QwertyModeKey::kShiftReleased:
      if (shift) m.shift = QwertyShift::kOff;
      break;
    case QwertyModeKey::kLetter:
      // Composing closes a list; one upper-case letter uses the shift up. In English the
      // lists stay open.
      if (mode.chinese()) m.list = QwertyList::kNone;
      if (shift && mode.shift == QwertyShift::kOnce) m.shift = QwertyShift::kOff;
      break;
    case QwertyModeKey::kSymbols:
      m.list = toggled(mode.list, QwertyList::kSymbols);
      break;
    case QwertyModeKey::kNumbers:
      m.list = toggled(mode.list, QwertyList::kNumbers);
      break;
    case QwertyModeKey::kRelayout:
      // Outside Chinese a relayout shows the symbol key at rest (its list stays on the bar).
      if (!mode.chinese() && mode.list == QwertyList::kSymbols) m.list = QwertyList::kNone;
      break;
  }
  return m;
}

QwertyModeStep nextMode(const QwertyMode& mode, QwertyLanguageKey key, KLKeyboardSwitch stored) {
  QwertyModeStep step{mode, std::nullopt};
  QwertyMode& m = step.mode;
  switch (key) {
    case QwertyLanguageKey::kChineseEnglish:
      // Every way closes the lists.
      m.list = QwertyList::kNone;
      switch (stored) {
        case KLKeyboardSwitch::kQwertyChinese:
          m.language = QwertyLanguage::kEnglish;
          step.store = KLKeyboardSwitch::kEnglishFromQwerty;
          break;
        case KLKeyboardSwitch::kEnglishFromNineKey:
          // The controller puts the nine-key panel in this panel's place.
          m.shift = QwertyShift::kOff;
          step.store = KLKeyboardSwitch::kNineKey;
          break;
        case KLKeyboardSwitch::kEnglishFromQwerty:
          m.language = QwertyLanguage::kChinese;
          m.shift = QwertyShift::kOff;
          step.store = KLKeyboardSwitch::kQwertyChinese;
          break;
        case KLKeyboardSwitch::kNineKey:
          break;
      }
      break;
    case QwertyLanguageKey::kToEnglish:
      // Caps lock outlives the controller's relayouts; the stored choice remembers where
      // English was entered from.
      m.language = QwertyLanguage::kEnglish;
      if (stored == KLKeyboardSwitch::kQwertyChinese)
        step.store = KLKeyboardSwitch::kEnglishFromQwerty;
      if (stored == KLKeyboardSwitch::kNineKey) step.store = KLKeyboardSwitch::kEnglishFromNineKey;
      break;
    case QwertyLanguageKey::kToChinese:
      m.language = QwertyLanguage::kChinese;
      m.shift = QwertyShift::kOff;
      step.store = KLKeyboardSwitch::kQwertyChinese;
      break;
    case QwertyLanguageKey::kToNineKeyEnglish:
      m.language = QwertyLanguage::kEnglishFromNineKey;
      step.store = KLKeyboardSwitch::kEnglishFromNineKey;
      break;
  }
  return step;
}

QwertyModeLooks looksOf(const QwertyMode& mode) {
  const bool chinese = mode.chinese();
  return {
      .composes = chinese,
      .shiftKey = !chinese,
      // English entered from the nine-key panel shows "@" as it is first laid out; a later
      // relayout (a turn, a list closing) hid it.
      .atKey = !chinese,
      .chineseArea = mode.language != QwertyLanguage::kEnglish,
      .pointTitle = chinese ? " 。" : ".",
      .spaceTitle = chinese ? "空格" : "space",
      .languageImage = chinese ? "chinese_btn" : "english_btn",
      .shiftSelected = mode.shift != QwertyShift::kOff,
      .shiftSelectedImage =
          mode.shift == QwertyShift::kLocked ? "shift_uphighlighted" : "shift_highlighted",
      .upperCase = mode.shift != QwertyShift::kOff,
      .symbolsSelected = mode.list == QwertyList::kSymbols,
      .numbersSelected = mode.list == QwertyList::kNumbers,
  };
}

QwertyLanguage qwertyLanguage(int ceStatus) {
  if (ceStatus == 1) return QwertyLanguage::kChinese;
  if (ceStatus == 2) return QwertyLanguage::kEnglishFromNineKey;
  return QwertyLanguage::kEnglish;
}

}  // namespace pavona
