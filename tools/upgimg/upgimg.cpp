// upgimg: the host's tool for the telephone's upgrade files. "build" wraps a
// binary into an upgrade file (vendor prefix, FlashImageHeader with its
// checksums, the code) with the firmware's own encoders; "sign" writes the
// detached Ed25519 signature "<file>.sig" with the builder's private key,
// which lives in the builder's state folder and never leaves it; "key"
// prints the public key that `flashtool provision --upgrade-key` gives the
// telephone.
#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pform/application/prov/upgrade_image.h"

namespace {

// Turns a binary into an upgrade file, signs such a file and prints the public key, one command
// per run. build assembles prefix, header and code in memory and writes them in one go. sign and
// key both get their keys from key_pair, which loads the secret file of the state folder or makes
// a new pair, so either command may be the first to run. Output files go through write_file, which
// replaces the target by a rename. Commands return 0 when done, 1 when a file or key fails and 2
// for wrong arguments.
const char* const kSecretName = "upgrade-signing.key";
const char* const kPublicName = "upgrade-signing.pub";

void usage() {
  std::printf(
      "usage: upgimg COMMAND ...\n"
      "  build [--type app|dsp|boot] [--version NNNN] [--date TEXT] [--dest ADDR] [--exec ADDR]\n"
      "        BINARY OUT          an upgrade file of the binary (application image by default;\n"
      "                            a boot image carries a 32-byte lead-in before its code)\n"
      "  sign [--state DIR] FILE   writes FILE.sig with the key in DIR (default: state),\n"
      "                            making the key pair there when it has none\n"
      "  key [--state DIR]         prints the public key (64 hex digits), making the pair if needed\n");
}

bool read_file(const std::string& p, std::vector<uint8_t>* out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Writes to "<p>.tmp" and renames it over p at the end, so a failed write leaves an earlier p as
// it was. The temporary file is in the same folder because rename does not work across file
// systems.
bool write_file(const std::string& p, const uint8_t* data, size_t n, mode_t mode) {
  std::string tmp = p + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  ::chmod(tmp.c_str(), mode);
  bool ok = std::fwrite(data, 1, n, f) == n;
  // fclose must run even after a short write, so it stands before ok in the condition; it also
  // reports errors of the last buffered bytes.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), p.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// sodium_bin2hex also writes a terminating zero, hence the extra byte that the resize drops: a
// 32-byte key needs 65 bytes and returns 64 digits.
std::string hex(const uint8_t* p, size_t n) {
  std::string s(2 * n + 1, '\0');
  sodium_bin2hex(&s[0], s.size(), p, n);
  s.resize(2 * n);
  return s;
}

// Spaces and line ends are skipped, so the newline that key_pair puts after the digits does no
// harm. The count check refuses a text that is too short: a 64-byte secret key needs all 128
// digits.
bool unhex(const std::string& text, uint8_t* out, size_t n) {
  size_t got = 0;
  return sodium_hex2bin(out, n, text.c_str(), text.size(), " \r\n", &got, nullptr) == 0 && got == n;
}

// The key pair of the state folder, made there (the private half readable by
// its owner only) when missing.
bool key_pair(const std::string& state, uint8_t pk[crypto_sign_PUBLICKEYBYTES], uint8_t sk[crypto_sign_SECRETKEYBYTES]) {
  std::string sp = state + "/" + kSecretName, pp = state + "/" + kPublicName;
  std::vector<uint8_t> text;
  if (read_file(sp, &text)) {
    std::string t(text.begin(), text.end());
    if (!unhex(t, sk, crypto_sign_SECRETKEYBYTES)) {
      std::fprintf(stderr, "upgimg: %s is not a signing key\n", sp.c_str());
      return false;
    }
    // An Ed25519 secret key in libsodium's form contains its public key, so the .pub file is
    // written for people and other tools but not read back here.
    crypto_sign_ed25519_sk_to_pk(pk, sk);
    return true;
  }
  ::mkdir(state.c_str(), 0700);
  crypto_sign_keypair(pk, sk);
  std::string s = hex(sk, crypto_sign_SECRETKEYBYTES) + "\n", p = hex(pk, crypto_sign_PUBLICKEYBYTES) + "\n";
  // The result of mkdir is not looked at, since the folder may already exist; a folder that could
  // not be made shows up here as a failed write.
  if (!write_file(sp, reinterpret_cast<const uint8_t*>(s.data()), s.size(), 0600) ||
      !write_file(pp, reinterpret_cast<const uint8_t*>(p.data()), p.size(), 0644)) {
    std::fprintf(stderr, "upgimg: cannot write the key pair into %s\n", state.c_str());
    return false;
  }
  // Wipes the hex copy of the secret. The binary copy in sk belongs to the caller, which wipes it
  // after use.
  sodium_memzero(&s[0], s.size());
  // Goes to stderr because key prints the public key on stdout, where a script can then capture
  // the digits alone.
  std::fprintf(stderr, "upgimg: made a new signing key pair in %s (public key in %s)\n", state.c_str(), pp.c_str());
  return true;
}

int build(int argc, char** argv) {
  std::string type = "app", date = "2026-01-01";
  int version = 100;
  uint32_t dest = 0x94020000, exec = 0x94020000;
  std::vector<std::string> files;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // Steps i past the value so the loop does not take it for a file name. An option that comes
    // last without a value yields an empty string, which for --type ends in the usage text.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--type") type = value();
    else if (a == "--version") version = std::atoi(value().c_str());
    else if (a == "--date") date = value();
    else if (a == "--dest") dest = (uint32_t)std::strtoul(value().c_str(), nullptr, 0);
    else if (a == "--exec") exec = (uint32_t)std::strtoul(value().c_str(), nullptr, 0);
    else files.push_back(a);
  }
  // 0 stands for an unknown type and is refused below.
  uint32_t options = type == "app" ? FLASH_IMAGE_OPT_APPLICATION
                     : type == "dsp" ? FLASH_IMAGE_OPT_DSP
                     : type == "boot" ? FLASH_IMAGE_OPT_BOOT : 0;
  if (files.size() != 2 || !options || version < 0 || version > 9999 || date.size() > UPGRADE_DATE_LEN) {
    usage();
    return 2;
  }
  std::vector<uint8_t> bin;
  if (!read_file(files[0], &bin)) {
    std::fprintf(stderr, "upgimg: cannot read %s\n", files[0].c_str());
    return 1;
  }
  std::vector<uint8_t> code;
  // Only a boot image gets these zero bytes; application and DSP code starts with the first byte
  // of the binary.
  if (options == FLASH_IMAGE_OPT_BOOT) code.assign(UPGRADE_PSP_SKIP, 0);  // the boot loader's lead-in
  code.insert(code.end(), bin.begin(), bin.end());
  FlashImageHeader h{};
  h.magic = FLASH_IMAGE_MAGIC;
  h.code_length = (uint32_t)bin.size();
  // Counted from the start of the header, not of the file, where the prefix comes first.
  h.code_offset = FLASH_IMAGE_HEADER_LEN;
  h.dest_address = dest;
  h.exec_address = exec;
  h.header_checksum = flash_image_header_sum(h);
  h.code_checksum = flash_image_code_sum(code.data(), bin.size());
  h.options = options;
  // Sized for prefix and header only, because the two encoders write in place at offsets 0 and
  // UPGRADE_PREFIX_LEN; the code is appended after them.
  std::vector<uint8_t> out(UPGRADE_PREFIX_LEN + FLASH_IMAGE_HEADER_LEN);
  upgrade_prefix_encode(version, date.c_str(), out.data());
  flash_image_header_encode(h, out.data() + UPGRADE_PREFIX_LEN);
  out.insert(out.end(), code.begin(), code.end());
  if (!write_file(files[1], out.data(), out.size(), 0644)) {
    std::fprintf(stderr, "upgimg: cannot write %s\n", files[1].c_str());
    return 1;
  }
  std::printf("%s: %s image, version %04d, %zu bytes of code\n", files[1].c_str(), type.c_str(), version, bin.size());
  return 0;
}

// Takes --state and its value out of the arguments and leaves the others in rest in their order,
// for the caller to check. When the option is repeated the last one counts.
std::string state_of(int argc, char** argv, std::vector<std::string>* rest) {
  std::string state = "state";
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--state") && i + 1 < argc) state = argv[++i];
    else rest->push_back(argv[i]);
  }
  return state;
}

int sign(int argc, char** argv) {
  std::vector<std::string> files;
  std::string state = state_of(argc, argv, &files);
  if (files.size() != 1) {
    usage();
    return 2;
  }
  uint8_t pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  if (!key_pair(state, pk, sk)) return 1;
  std::vector<uint8_t> file;
  if (!read_file(files[0], &file)) {
    std::fprintf(stderr, "upgimg: cannot read %s\n", files[0].c_str());
    return 1;
  }
  uint8_t sig[crypto_sign_BYTES];
  // Signs the whole file, prefix and header included, so changing any byte after this, even the
  // date, calls for a new signature. The signature is written as raw bytes, not hex.
  crypto_sign_detached(sig, nullptr, file.data(), file.size(), sk);
  sodium_memzero(sk, sizeof sk);
  std::string out = files[0] + UPGRADE_SIGNATURE_SUFFIX;
  if (!write_file(out, sig, sizeof sig, 0644)) {
    std::fprintf(stderr, "upgimg: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}

int key(int argc, char** argv) {
  std::vector<std::string> rest;
  std::string state = state_of(argc, argv, &rest);
  uint8_t pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  if (!rest.empty()) {
    usage();
    return 2;
  }
  if (!key_pair(state, pk, sk)) return 1;
  sodium_memzero(sk, sizeof sk);
  std::printf("%s\n", hex(pk, sizeof pk).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before any other libsodium call, key generation above all. A negative result is a
  // failure; 1 only means it was already started.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "upgimg: libsodium cannot start\n");
    return 1;
  }
  if (argc < 2) {
    usage();
    return 2;
  }
  std::string cmd = argv[1];
  // Drops the program and command names, so the argument loops of the commands start at 0.
  if (cmd == "build") return build(argc - 2, argv + 2);
  if (cmd == "sign") return sign(argc - 2, argv + 2);
  if (cmd == "key") return key(argc - 2, argv + 2);
  usage();
  return 2;
}
