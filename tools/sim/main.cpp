// quorvane-sim: the sandbox marketplace. See sim_usage() for what it serves.
#include <pthread.h>

#include <csignal>
#include <iostream>
#include <thread>

#include "connection_server.h"
#include "marketplace.h"
#include "sim_options.h"

int main(int argc, char** argv) {
    using namespace quorvane::sim;
    std::string error;
    const auto options = parse_sim_options(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "quorvane-sim: " << error << "\n(see quorvane-sim --help)\n";
        return 2;
    }
    if (options->help) {
        std::cout << sim_usage();
        return 0;
    }
    if (options->print_endpoints) {
        if (options->port == 0) {
            std::cerr << "quorvane-sim: --print-endpoints needs a fixed --port\n";
            return 2;
        }
        std::cout << Marketplace::endpoints_section(options->port);
        return 0;
    }

    // Termination signals are taken by one thread that stops the server; no other thread sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ServerTuning tuning;
    tuning.worker_threads = static_cast<std::size_t>(options->threads);
    ConnectionServer server(tuning);
    const int port = server.bind_loopback(options->port);
    if (port < 0) {
        std::cerr << "quorvane-sim: cannot listen on 127.0.0.1:" << options->port << "\n";
        return 1;
    }
    Marketplace marketplace(*options, port, server);
    marketplace.install();

    std::thread signal_waiter([&] {
        int received = 0;
        sigwait(&stop_signals, &received);
        server.stop_serving();
    });
    std::cout << "quorvane-sim listening on 127.0.0.1:" << port << std::endl;
    if (!options->quiet) {
        std::cout << Marketplace::endpoints_section(port) << std::flush;
    }
    server.serve();
    // serve() also ends when stop_serving was never called (it cannot here); wake the waiter regardless.
    pthread_kill(signal_waiter.native_handle(), SIGTERM);
    signal_waiter.join();
    return 0;
}
