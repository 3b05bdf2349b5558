// qstrgen: builds the telephone's string database /configs/qstr.bin from
// the display-text tables of the repository (data/qstr/<language>.txt, UTF-8),
// converting every text to the language's character set with iconv (EUC-KR
// for Korean, ISO-8859-1 for the others). A host tool of the build; nothing
// on the telephone writes this file.
//
//   qstrgen -o OUT.bin TABLE.txt [TABLE.txt ...]
//
// The first table is the file's first language (the one selected at load)
// and lends its texts to ids another table leaves out; ids no table gives
// hold a placeholder that names the id. A table:
//   # comment
//   @id 1            language id (0 English, 1 Korean, ... 10)
//   @name 한국어     shown in the language menu, at most 13 bytes once converted
//   @charset EUC-KR  (default: EUC-KR for language 1, else ISO-8859-1)
//   <id><TAB><text>  one string; \n line break, \t tab, \\ backslash
//
// File layout (little-endian): "QSTR", u16 language count, u16 string count
// (760), 24 bytes per language {u32 block length, u32 block offset, u16 id,
// 14-byte name}, then one block per language: its 760 texts, each ending
// with a zero byte.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kStrings = 760;
constexpr int kMaxLanguages = 11;
constexpr size_t kNameBytes = 13;   // 14-byte field with its terminator

struct Table {
  std::string path;
  int id = -1;
  std::string name;                 // UTF-8
  std::string charset;
  std::map<int, std::string> text;  // UTF-8
};

[[noreturn]] void die(const std::string& msg) {
  std::fprintf(stderr, "qstrgen: %s\n", msg.c_str());
  std::exit(1);
}

// Converts UTF-8 to the given character set; false when a character has no
// place in it.
bool convert(const std::string& utf8, const std::string& charset, std::string* out) {
  iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
  if (cd == (iconv_t)-1) die("iconv does not know the character set " + charset);
  std::vector<char> in(utf8.begin(), utf8.end());
  std::vector<char> buf(utf8.size() * 4 + 16);
  char* ip = in.data();
  size_t il = in.size();
  char* op = buf.data();
  size_t ol = buf.size();
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == (size_t)-1) return false;
  out->assign(buf.data(), size_t(op - buf.data()));
  return true;
}

std::string unescape(const std::string& s, const std::string& where) {
  std::string o;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      o += s[i];
      continue;
    }
    if (++i == s.size()) die(where + ": a backslash ends the text");
    switch (s[i]) {
      case 'n': o += '\n'; break;
      case 't': o += '\t'; break;
      case '\\': o += '\\'; break;
      default: die(where + ": unknown escape \\" + std::string(1, s[i]));
    }
  }
  return o;
}

int parse_number(const std::string& s, const std::string& where) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos)
    die(where + ": '" + s + "' is not a number");
  if (s.size() > 6) die(where + ": the number " + s + " is too large");
  return std::stoi(s);
}

Table read_table(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path);
  Table t;
  t.path = path;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::string where = path + ":" + std::to_string(n);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '@') {
      size_t sp = line.find(' ');
      std::string key = line.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
      std::string val = sp == std::string::npos ? "" : line.substr(sp + 1);
      if (key == "id") t.id = parse_number(val, where);
      else if (key == "name") t.name = val;
      else if (key == "charset") t.charset = val;
      else die(where + ": unknown directive @" + key);
      continue;
    }
    size_t tab = line.find('\t');
    if (tab == std::string::npos) die(where + ": expected <id><TAB><text>");
    int id = parse_number(line.substr(0, tab), where);
    if (id >= kStrings) die(where + ": string id " + std::to_string(id) + " is not below 760");
    std::string text = unescape(line.substr(tab + 1), where);
    if (text.empty()) die(where + ": an empty text (the telephone shows none)");
    if (!t.text.emplace(id, text).second) die(where + ": string id " + std::to_string(id) + " twice");
  }
  if (t.id < 0 || t.id > 0xFFFF) die(path + ": no @id of the language");
  if (t.name.empty()) die(path + ": no @name of the language");
  if (t.charset.empty()) t.charset = t.id == 1 ? "EUC-KR" : "ISO-8859-1";
  return t;
}

void put16(std::string& o, uint16_t v) {
  o += char(v & 0xFF);
  o += char(v >> 8);
}
void put32(std::string& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o += char((v >> (8 * i)) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_path;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-o") && i + 1 < argc) out_path = argv[++i];
    else inputs.push_back(argv[i]);
  }
  if (out_path.empty() || inputs.empty()) {
    std::fprintf(stderr, "usage: qstrgen -o OUT.bin TABLE.txt [TABLE.txt ...]\n");
    return 2;
  }
  if (inputs.size() > size_t(kMaxLanguages)) die("at most 11 languages fit the file");
  std::vector<Table> tables;
  std::set<int> ids;
  for (const auto& p : inputs) {
    tables.push_back(read_table(p));
    if (!ids.insert(tables.back().id).second)
      die(p + ": language id " + std::to_string(tables.back().id) + " twice");
  }

  std::vector<std::string> names, blocks;
  for (const Table& t : tables) {
    std::string name;
    if (!convert(t.name, t.charset, &name)) die(t.path + ": the name cannot be written in " + t.charset);
    if (name.size() > kNameBytes) die(t.path + ": the name is longer than 13 bytes");
    names.push_back(name);
    std::string block;
    int own = 0, lent = 0, placeholders = 0;
    for (int id = 0; id < kStrings; ++id) {
      std::string utf8;
      auto it = t.text.find(id);
      if (it != t.text.end()) {
        utf8 = it->second;
        ++own;
      } else if (tables[0].text.count(id)) {
        utf8 = tables[0].text.at(id);
        ++lent;
      } else {
        utf8 = "(str " + std::to_string(id) + ")";
        ++placeholders;
      }
      std::string bytes;
      if (!convert(utf8, t.charset, &bytes))
        die(t.path + ": the text of id " + std::to_string(id) + " cannot be written in " + t.charset);
      if (bytes.find('\0') != std::string::npos) die(t.path + ": a text holds a zero byte");
      block += bytes;
      block += '\0';
    }
    blocks.push_back(block);
    std::printf("qstrgen: %s: language %d, %d texts, %d from %s, %d placeholders\n",
                t.path.c_str(), t.id, own, lent, tables[0].path.c_str(), placeholders);
  }

  std::string file = "QSTR";
  put16(file, uint16_t(tables.size()));
  put16(file, uint16_t(kStrings));
  uint32_t offset = uint32_t(8 + 24 * tables.size());
  for (size_t i = 0; i < tables.size(); ++i) {
    put32(file, uint32_t(blocks[i].size()));
    put32(file, offset);
    put16(file, uint16_t(tables[i].id));
    std::string field = names[i];
    field.resize(14, '\0');
    file += field;
    offset += uint32_t(blocks[i].size());
  }
  for (const auto& b : blocks) file += b;

  std::string tmp = out_path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) die("cannot write " + tmp);
    out.write(file.data(), std::streamsize(file.size()));
    if (!out) die("cannot write " + tmp);
  }
  if (std::rename(tmp.c_str(), out_path.c_str()) != 0)
    die("cannot rename " + tmp + " to " + out_path + ": " + std::strerror(errno));
  std::printf("qstrgen: wrote %s (%zu bytes, %zu languages)\n", out_path.c_str(), file.size(),
              tables.size());
  return 0;
}
