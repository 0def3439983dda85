// Runs quorvane-sim for a test: starts it on a free port of 127.0.0.1 with the given flags, waits until
// it answers, and ends it (SIGTERM, then SIGKILL if it lingers) when the object goes away.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quorvane::testing {

class SimProcess {
  public:
    // `flags` are passed to the sim after "--port 0 --quiet", so a test may override either. When the
    // sim cannot be started, running() is false and port() is 0.
    explicit SimProcess(const std::vector<std::string>& flags = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool running() const { return pid_ > 0 && port_ > 0; }
    int port() const { return port_; }

    // "127.0.0.1:PORT": the configuration endpoint, the open-API gateway and the counters.
    std::string main_host() const;
    // "http://127.0.0.1:PORT/": the configuration base address.
    std::string config_base() const;
    // "NAME.localhost:PORT", e.g. host("shop1"), host("detail"), host("sec"), host("login").
    std::string host(const std::string& name) const;
    // The [ENDPOINTS] section of options.ini that points the program at this sim.
    std::string endpoints_section() const;

    // Ends the sim now (idempotent).
    void stop();

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace quorvane::testing
