#include "case_file.h"

#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace e2e {
namespace {

struct Token {
  bool quoted = false;  // a string in double quotes, escapes decoded
  std::string text;
};

class CaseError {
 public:
  explicit CaseError(std::string what) : what_(std::move(what)) {}
  const std::string& what() const { return what_; }

 private:
  std::string what_;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits one line into words and quoted strings; "#" outside a string starts a
// comment.
std::vector<Token> tokenize(const std::string& line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token token{true, {}};
      ++i;
      for (;;) {
        if (i >= line.size()) throw CaseError("string without its closing quote");
        c = line[i++];
        if (c == '"') break;
        if (c != '\\') {
          token.text += c;
          continue;
        }
        if (i >= line.size()) throw CaseError("backslash at the end of the line");
        c = line[i++];
        switch (c) {
          case 'r': token.text += '\r'; break;
          case 'n': token.text += '\n'; break;
          case 't': token.text += '\t'; break;
          case '\\': token.text += '\\'; break;
          case '"': token.text += '"'; break;
          case 'x': {
            int high = i < line.size() ? hex_digit(line[i]) : -1;
            int low = i + 1 < line.size() ? hex_digit(line[i + 1]) : -1;
            if (high < 0 || low < 0) throw CaseError("\\x needs exactly two hexadecimal digits");
            token.text += static_cast<char>(high * 16 + low);
            i += 2;
            break;
          }
          default: throw CaseError(std::string("unknown escape \\") + c);
        }
      }
      tokens.push_back(std::move(token));
    } else {
      Token token;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"' && line[i] != '#') {
        token.text += line[i++];
      }
      tokens.push_back(std::move(token));
    }
  }
  return tokens;
}

// A decimal number, or hexadecimal after "0x".
std::size_t parse_number(const std::string& word, const char* what) {
  std::size_t value = 0;
  bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  std::size_t start = hex ? 2 : 0;
  if (word.size() <= start || word.size() - start > 8) throw CaseError(std::string("bad ") + what + ": " + word);
  for (std::size_t i = start; i < word.size(); ++i) {
    int digit = hex ? hex_digit(word[i]) : (word[i] >= '0' && word[i] <= '9' ? word[i] - '0' : -1);
    if (digit < 0) throw CaseError(std::string("bad ") + what + ": " + word);
    value = value * (hex ? 16 : 10) + static_cast<std::size_t>(digit);
  }
  return value;
}

// Tokens from `from` on: strings, each optionally followed by "* N" (the
// string N times), joined.
std::string parse_terms(const std::vector<Token>& tokens, std::size_t from) {
  std::string bytes;
  std::size_t i = from;
  while (i < tokens.size()) {
    if (!tokens[i].quoted) throw CaseError("expected a string in double quotes, found " + tokens[i].text);
    const std::string& piece = tokens[i++].text;
    std::size_t times = 1;
    if (i < tokens.size() && !tokens[i].quoted && tokens[i].text.starts_with('*')) {
      std::string count = tokens[i++].text.substr(1);
      if (count.empty()) {
        if (i >= tokens.size() || tokens[i].quoted) throw CaseError("\"*\" needs a count");
        count = tokens[i++].text;
      }
      times = parse_number(count, "count");
    }
    for (std::size_t n = 0; n < times; ++n) bytes += piece;
  }
  return bytes;
}

// A file block being read: its directive and the content lines under it.
struct Block {
  bool expected = false;
  FileSpec file;
  enum { kText, kBook, kOther } shape = kOther;
  std::size_t book_size = 0;
  unsigned char fill = 0;
  bool compare_slots = false;
  std::map<std::size_t, std::pair<std::string, int>> slots;  // slot -> text, line
  std::vector<std::pair<std::size_t, std::pair<std::string, int>>> raw;  // offset -> bytes, line
  int line = 0;
};

void add_content(Block& block, const std::vector<Token>& tokens, int line) {
  if (block.shape == Block::kText) {
    block.file.bytes += parse_terms(tokens, 0);
    return;
  }
  if (block.shape != Block::kBook) throw CaseError("content lines only follow a text file or a phone book");
  if (tokens.size() < 2 || tokens[0].quoted || tokens[1].quoted) {
    throw CaseError("a phone book line is: slot N \"text\", or: at OFFSET \"bytes\"");
  }
  std::size_t number = parse_number(tokens[1].text, "number");
  std::string bytes = parse_terms(tokens, 2);
  if (tokens[0].text == "slot") {
    if (number >= kSlotCount) throw CaseError("no slot " + tokens[1].text);
    if (bytes.size() > kSlotTextCapacity) throw CaseError("a slot holds at most 28 characters; use \"at\" for more");
    if (!block.slots.emplace(number, std::make_pair(bytes, line)).second) throw CaseError("slot given twice");
  } else if (tokens[0].text == "at") {
    block.raw.push_back({number, {bytes, line}});
  } else {
    throw CaseError("a phone book line starts with \"slot\" or \"at\"");
  }
}

// Lays out the phone book: the fill byte everywhere, then the length byte and
// the 0 byte of every slot that starts inside the file, the slots' texts, and
// last the raw bytes.
void build_book(Block& block) {
  std::string& bytes = block.file.bytes;
  bytes.assign(block.book_size, static_cast<char>(block.fill));
  std::vector<bool> counts(block.book_size, false);
  auto put = [&](std::size_t offset, const std::string& text, int line) {
    if (offset + text.size() > block.book_size) {
      throw CaseError("line " + std::to_string(line) + ": bytes past the file's length of " +
                      std::to_string(block.book_size));
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      bytes[offset + i] = text[i];
      counts[offset + i] = true;
    }
  };
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    std::size_t offset = slot * kSlotSize;
    auto found = block.slots.find(slot);
    std::string text = found != block.slots.end() ? found->second.first : std::string();
    int line = found != block.slots.end() ? found->second.second : block.line;
    if (found == block.slots.end() && offset >= block.book_size) continue;
    std::string header{static_cast<char>(text.size()), '\0'};
    if (found == block.slots.end()) header.resize(std::min<std::size_t>(2, block.book_size - offset));
    put(offset, header + text, line);
  }
  for (const auto& [offset, raw] : block.raw) put(offset, raw.first, raw.second);
  if (block.compare_slots) block.file.meaningful = std::move(counts);
}

// "given NAME ..." or "expect NAME ...".
Block parse_file_directive(const std::vector<Token>& tokens, bool expected, int line) {
  if (tokens.size() < 3 || tokens[1].quoted || tokens[2].quoted) {
    throw CaseError(std::string(expected ? "expect" : "given") + " needs a file name and a kind");
  }
  Block block;
  block.expected = expected;
  block.line = line;
  block.file.name = tokens[1].text;
  block.file.line = line;
  const std::string& kind = tokens[2].text;
  std::size_t i = 3;
  if (kind == "text") {
    block.shape = Block::kText;
  } else if (kind == "book") {
    block.shape = Block::kBook;
    if (i >= tokens.size()) throw CaseError("book needs the file's length");
    block.book_size = parse_number(tokens[i++].text, "length");
  } else if (kind == "directory") {
    block.file.kind = FileKind::kDirectory;
  } else if (kind == "same-as" && expected) {
    block.file.kind = FileKind::kSameAs;
    if (i >= tokens.size()) throw CaseError("same-as needs the name of a given file");
    block.file.same_as = tokens[i++].text;
  } else {
    throw CaseError("unknown file kind " + kind);
  }
  while (i < tokens.size()) {
    const std::string& word = tokens[i++].text;
    if (word == "read-only" && !expected && kind != "directory") {
      block.file.read_only = true;
    } else if (word == "fill" && kind == "book" && i < tokens.size()) {
      std::size_t fill = parse_number(tokens[i++].text, "fill byte");
      if (fill > 255) throw CaseError("fill byte above 255");
      block.fill = static_cast<unsigned char>(fill);
    } else if (word == "slots" && kind == "book" && expected) {
      block.compare_slots = true;
    } else if (word == "first" && kind == "text" && expected && i < tokens.size()) {
      block.file.first = parse_number(tokens[i++].text, "length");
    } else {
      throw CaseError("unexpected " + word);
    }
  }
  return block;
}

// "run PROGRAM [ARGUMENT]... -> ok", "-> stop CODE [at CHECK]" or "-> exit N
// output TERMS".
ProgramRun parse_run(std::vector<Token> tokens, int line) {
  std::size_t arrow = 2;
  while (arrow < tokens.size() && (tokens[arrow].quoted || tokens[arrow].text != "->")) ++arrow;
  if (tokens.size() < 2 || tokens[1].quoted || arrow + 1 >= tokens.size() || tokens[arrow + 1].quoted) {
    throw CaseError("run needs: run PROGRAM [ARGUMENT]... -> ok | stop CODE [at CHECK] | exit N output \"...\"");
  }
  ProgramRun run;
  run.program = tokens[1].text;
  run.line = line;
  for (std::size_t i = 2; i < arrow; ++i) run.arguments.push_back(tokens[i].text);
  // The outcome's words from index 2 on, as for a run without arguments.
  tokens.erase(tokens.begin() + 2, tokens.begin() + static_cast<std::ptrdiff_t>(arrow));
  const std::string& outcome = tokens[3].text;
  if (outcome == "ok" && tokens.size() == 4) return run;
  if (outcome == "stop" && tokens.size() >= 5) {
    run.stop = true;
    run.exit_status = static_cast<int>(parse_number(tokens[4].text, "code"));
    if (run.exit_status < 1 || run.exit_status > 254) throw CaseError("a stop's code is 1 to 254");
    if (tokens.size() == 7 && tokens[5].text == "at" && !tokens[6].quoted) {
      run.check = tokens[6].text;
    } else if (tokens.size() != 5) {
      throw CaseError("after the code only: at CHECK");
    }
    return run;
  }
  if (outcome == "exit" && tokens.size() >= 6 && tokens[5].text == "output") {
    run.exit_status = static_cast<int>(parse_number(tokens[4].text, "exit status"));
    if (run.exit_status > 255) throw CaseError("exit status above 255");
    run.output = parse_terms(tokens, 6);
    return run;
  }
  throw CaseError("unknown outcome; use ok, stop CODE [at CHECK] or exit N output \"...\"");
}

void finish_block(Block& block, Case& result) {
  if (block.shape == Block::kBook) build_book(block);
  if (block.file.first && *block.file.first > block.file.bytes.size()) {
    throw CaseError("line " + std::to_string(block.line) + ": first " + std::to_string(*block.file.first) +
                    " of a text of only " + std::to_string(block.file.bytes.size()) + " bytes");
  }
  (block.expected ? result.expected : result.given).push_back(std::move(block.file));
}

void check_whole_case(const Case& result) {
  if (result.runs.empty()) throw CaseError("no run");
  for (const auto* files : {&result.given, &result.expected}) {
    std::set<std::string> names;
    for (const FileSpec& file : *files) {
      if (!names.insert(file.name).second) {
        throw CaseError("line " + std::to_string(file.line) + ": " + file.name + " given twice");
      }
    }
  }
  for (const FileSpec& file : result.expected) {
    if (file.kind != FileKind::kSameAs) continue;
    const FileSpec* source = result.given_file(file.same_as);
    if (source == nullptr || source->kind != FileKind::kBytes) {
      throw CaseError("line " + std::to_string(file.line) + ": no given file " + file.same_as);
    }
  }
}

}  // namespace

const FileSpec* Case::given_file(const std::string& name) const {
  for (const FileSpec& file : given) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

std::optional<Case> parse_case(const std::string& text, std::string* error) {
  Case result;
  std::optional<Block> block;
  int line_number = 0;
  std::size_t start = 0;
  try {
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      start = end + 1;
      ++line_number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<Token> tokens = tokenize(line);
      if (tokens.empty()) continue;
      if (line[0] == ' ' || line[0] == '\t') {
        if (!block) throw CaseError("content line without a file above it");
        add_content(*block, tokens, line_number);
        continue;
      }
      if (block) finish_block(*block, result);
      block.reset();
      const std::string& word = tokens[0].text;
      if (tokens[0].quoted) throw CaseError("a line at the left margin starts with given, limit, run or expect");
      if (word == "given" || word == "expect") {
        block = parse_file_directive(tokens, word == "expect", line_number);
      } else if (word == "run") {
        result.runs.push_back(parse_run(tokens, line_number));
      } else if (word == "limit") {
        if (tokens.size() != 3 || tokens[1].text != "file-size" || result.file_size_limit) {
          throw CaseError("limit needs: limit file-size BYTES, once");
        }
        result.file_size_limit = parse_number(tokens[2].text, "file size");
      } else {
        throw CaseError("unknown directive " + word);
      }
    }
    if (block) finish_block(*block, result);
    check_whole_case(result);
  } catch (const CaseError& fault) {
    const std::string& what = fault.what();
    *error = what.starts_with("line ") ? what : "line " + std::to_string(line_number) + ": " + what;
    return std::nullopt;
  }
  return result;
}

std::string escaped(const std::string& bytes) {
  std::string out;
  for (char byte : bytes) {
    auto c = static_cast<unsigned char>(byte);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace e2e
