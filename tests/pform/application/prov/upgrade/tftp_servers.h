// The two TFTP servers the upgrade tests fetch from, behind one face:
// tftpd-hpa on 127.0.0.1 and a free port (the logging tests' peer), and
// dnsmasq's TFTP server on port 69 of an address of this test process's own
// loopback network, so that nothing depends on one server's habits. Each
// serves a fresh folder and stops when its object goes.
#pragma once
#include <memory>
#include <string>

#include "pform/application/main/log/peers.h"

class ServedTree {
 public:
  enum Kind { kTftpdHpa, kDnsmasq };
  explicit ServedTree(Kind kind);
  ~ServedTree();
  bool started() const;
  const std::string& address() const { return address_; }
  int port() const { return port_; }
  std::string dir() const;
  // A file of the tree (folders made as needed).
  void write(const std::string& name, const std::string& bytes) const;
  void remove(const std::string& name) const;
  void stop();
  static const char* name(Kind k) { return k == kTftpdHpa ? "tftpd_hpa" : "dnsmasq"; }

 private:
  Kind kind_;
  std::unique_ptr<TftpServer> hpa_;
  int pid_ = -1;
  std::string dir_, address_;
  int port_ = 0;
};

inline ServedTree::ServedTree(Kind kind) : kind_(kind) {
  if (kind == kTftpdHpa) {
    hpa_ = std::make_unique<TftpServer>();
    address_ = "127.0.0.1";
    port_ = hpa_->port();
    return;
  }
  dir_ = peers_detail::make_temp_dir("tftp-dnsmasq");
  if (dir_.empty()) return;
  ::chmod(dir_.c_str(), 0755);
  address_ = private_loopback_address(69);
  port_ = 69;
  std::string root = "--tftp-root=" + dir_, listen = "--listen-address=" + address_,
              pidf = "--pid-file=" + dir_ + ".pid", log = "--log-facility=" + dir_ + ".log";
  pid_ = peers_detail::spawn_until_udp_bound({"/usr/sbin/dnsmasq", "dnsmasq", "--keep-in-foreground", "--port=0",
                                               "--enable-tftp", root, listen, "--bind-interfaces",
                                               "--conf-file=/dev/null", pidf, "--user=root", "--group=root", log},
                                              address_, 69);
}

inline ServedTree::~ServedTree() {
  stop();
  if (!dir_.empty()) {
    peers_detail::remove_tree(dir_);
    ::unlink((dir_ + ".pid").c_str());
    ::unlink((dir_ + ".log").c_str());
  }
}

inline bool ServedTree::started() const { return hpa_ ? hpa_->started() : pid_ > 0; }
inline std::string ServedTree::dir() const { return hpa_ ? hpa_->dir() : dir_; }

inline void ServedTree::write(const std::string& name, const std::string& bytes) const {
  std::string path = dir() + "/" + name;
  for (size_t p = path.find('/', dir().size() + 1); p != std::string::npos; p = path.find('/', p + 1)) {
    ::mkdir(path.substr(0, p).c_str(), 0777);
    ::chmod(path.substr(0, p).c_str(), 0777);
  }
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  ::chmod(path.c_str(), 0666);
}

inline void ServedTree::remove(const std::string& name) const { ::unlink((dir() + "/" + name).c_str()); }

inline void ServedTree::stop() {
  if (hpa_) hpa_->stop();
  else peers_detail::end_child(pid_);
}

// The upgrade world with a TFTP server the telephone fetches from (its
// default port set to the server's), and helpers to serve signed files.
#include "upgrade_world.h"
#include "vx_tftp.h"

class ServedUpgradeWorld : public UpgradeWorld {
 protected:
  // Starts the server of that kind; a failure to start fails the test.
  void start_server(ServedTree::Kind kind) {
    server_ = std::make_unique<ServedTree>(kind);
    ASSERT_TRUE(server_->started()) << ServedTree::name(kind) << " did not start";
    sim::tftp_set_default_port(server_->port());
    sim::tftp_set_timeout_ms(3000);
  }
  void TearDown() override {
    sim::tftp_set_default_port(69);
    sim::tftp_set_timeout_ms(10000);
    server_.reset();
    UpgradeWorld::TearDown();
  }
  // A file and its signature "<name>.sig".
  void serve(const std::string& name, const std::vector<uint8_t>& file) {
    server_->write(name, as_text(file));
    server_->write(name + ".sig", as_text(sign(file)));
  }
  std::unique_ptr<ServedTree> server_;
};
