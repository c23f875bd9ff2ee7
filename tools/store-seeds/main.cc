// Builds the seed databases of the user word and user symbol stores:
//   user_word.sqlite    table word, empty
//   user_symbol.sqlite  tables chinesesymbol and englishsymbol from two symbol lists
// Same inputs give the same bytes: fresh files, fixed statements, rows in list order.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <SQLiteCpp/SQLiteCpp.h>

#include "tools/GeneratedFiles.h"

namespace {

struct Symbol {
  std::string name;
  long long count = 0;
  std::optional<long long> pair;
};

long long parseNumber(const std::string& text, const std::string& where) {
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size()) throw std::runtime_error(where + ": not a number: " + text);
  return value;
}

// One symbol a line: name, TAB, starting count, TAB, pair group or nothing.
// Lines beginning with "# " are comments ("#" alone is a symbol).
std::vector<Symbol> readSymbols(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::vector<Symbol> symbols;
  std::set<std::string> names;
  std::set<long long> groups;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path.filename().string() + ":" + std::to_string(number);
    if (line.empty() || line.rfind("# ", 0) == 0) continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(field);
    if (line.back() == '\t') fields.emplace_back();
    if (fields.size() != 3 || fields[0].empty()) {
      throw std::runtime_error(where + ": expected name, count and pair group");
    }
    Symbol symbol{fields[0], parseNumber(fields[1], where), std::nullopt};
    if (!fields[2].empty()) {
      symbol.pair = parseNumber(fields[2], where);
      if (*symbol.pair < 1) throw std::runtime_error(where + ": pair groups start at 1");
      groups.insert(*symbol.pair);
    }
    if (!names.insert(symbol.name).second) {
      throw std::runtime_error(where + ": symbol listed twice: " + symbol.name);
    }
    symbols.push_back(symbol);
  }
  // The store walks the groups from 1 and stops at the first missing number.
  long long expected = 1;
  for (long long group : groups) {
    if (group != expected++) {
      throw std::runtime_error(path.filename().string() +
                               ": pair groups must be 1, 2, 3 ... without a gap");
    }
  }
  return symbols;
}

SQLite::Database createFresh(const std::filesystem::path& path) {
  return SQLite::Database(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

void buildWordSeed(const std::filesystem::path& path) {
  SQLite::Database db = createFresh(path);
  // Declared affinities make bound numbers compare like the quoted ones of older writers.
  db.exec(
      "create table word (hanzi text, count integer, pingyin text, position integer, "
      "boardtype integer, time real, pingyinshow text, datatype integer)");
  // Every keystroke looks words up by key; every commit finds its row by word and board.
  db.exec("create index word_pingyin on word (pingyin, boardtype)");
  db.exec("create index word_hanzi on word (hanzi, boardtype)");
}

void fillSymbolTable(SQLite::Database& db, const char* insert, const std::vector<Symbol>& symbols) {
  SQLite::Statement statement(db, insert);
  for (const Symbol& symbol : symbols) {
    statement.bind(1, symbol.name);
    statement.bind(2, static_cast<int64_t>(symbol.count));
    if (symbol.pair) {
      statement.bind(3, static_cast<int64_t>(*symbol.pair));
    } else {
      statement.bind(3);  // no group: NULL, so no partner can be found through it
    }
    statement.exec();
    statement.reset();
  }
}

void buildSymbolSeed(const std::filesystem::path& path, const std::vector<Symbol>& chinese,
                     const std::vector<Symbol>& english) {
  SQLite::Database db = createFresh(path);
  SQLite::Transaction transaction(db);
  db.exec("create table chinesesymbol (name text, feq integer, pair integer)");
  db.exec("create table englishsymbol (name text, feq integer, pair integer)");
  fillSymbolTable(db, "insert into chinesesymbol (name,feq,pair) values (?,?,?)", chinese);
  fillSymbolTable(db, "insert into englishsymbol (name,feq,pair) values (?,?,?)", english);
  transaction.commit();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds the seed databases user_word.sqlite and user_symbol.sqlite"};
  std::filesystem::path chinese;
  std::filesystem::path english;
  std::filesystem::path out;
  app.add_option("--chinese", chinese, "Chinese symbol list (tsv)")->required();
  app.add_option("--english", english, "English symbol list (tsv)")->required();
  app.add_option("--out", out, "output folder")->required();
  CLI11_PARSE(app, argc, argv);
  try {
    std::filesystem::create_directories(out);
    pavona::tools::GeneratedFiles outputs;
    buildWordSeed(outputs.temporary(out / "user_word.sqlite"));
    buildSymbolSeed(outputs.temporary(out / "user_symbol.sqlite"), readSymbols(chinese),
                    readSymbols(english));
    std::string error;
    if (!outputs.commit(&error)) throw std::runtime_error(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "store-seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
