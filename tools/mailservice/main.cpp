// mailservice: the stand-in mail service the mail clients post to and poll.
#include "tools/mailservice/mail_service.h"
#include "tools/mailservice/mail_store.h"
#include "tools/mailservice/service_options.h"

#include <csignal>
#include <iostream>
#include <thread>

int main(int argc, char** argv) {
    // argv[0], the program name, is left out of the options.
    const auto parsed = parseServiceOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "mailservice: " << *error << "\n" << serviceUsage();
        // Exit status 2 marks a usage error, with the usage text after the error line.
        return 2;
    }
    const auto& options = std::get<ServiceOptions>(parsed);
    if (options.help) {
        std::cout << serviceUsage();
        return 0;
    }

    // Ctrl+C and SIGTERM are taken by sigwait below, so the store is closed properly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The signals are blocked before any thread is started, so the server thread and the workers
    // inherit the mask and the signals are left for sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // The store's constructor, addChannel and the channel listing can throw MailStoreError,
        // which is caught at the end and ends the program with status 1.
        MailStore store(options.databasePath);
        for (const auto& channel : options.channels)
            store.addChannel(channel);
        std::size_t reachable = 0;
        for (const auto& channel : store.channels()) {
            if (usableChannelName(channel))
                ++reachable;
            else
                std::cerr << "mailservice: channel \"" << channel << "\" of the store is not offered: no client "
                          << "can reach it\n";
        }
        // With no reachable channel, "CQ" is added before the service is made, since the service
        // reads its channels at construction.
        if (reachable == 0)
            store.addChannel("CQ");
        // Clients see the service's time stand still: said here, where the operator looks.
        if (const auto ahead = store.aheadOfClock())
            std::cerr << "mailservice: the store's last time lies " << *ahead / 1000
                      << " s ahead of this computer's clock: the service's time stands still there until the "
                         "clock catches up\n";

        // Each line goes out whole, in one write, with its line end.
        MailService service(store, options.maxBody, [](const std::string& line) {
            // The line end is joined to the line first, so the stream gets one piece and a flush
            // per line.
            std::cout << line + "\n" << std::flush;
        });
        // With port 0 the port actually bound comes back and is the one printed below.
        const int port = service.bind(options.bindAddress, options.port);
        if (port < 0) {
            std::cerr << "mailservice: cannot listen on " << options.bindAddress << " port " << options.port << ": "
                      << service.bindError() << "\n";
            return 1;
        }
        std::string offered;
        for (const auto& channel : service.channels())
            offered += (offered.empty() ? "" : ", ") + channel;
        std::cout << "mailservice: listening on " << options.bindAddress << ":" << port << ", store "
                  << options.databasePath << ", channels " << offered << std::endl;

        bool served = true;
        // served is written by the server thread and read only after join, so no lock is needed.
        std::thread server([&] { served = service.serve(); });
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // A stop that comes before serve has started still wins, so a signal arriving early cannot
        // leave join waiting.
        service.stop();
        server.join();
        std::cout << "mailservice: stopped" << std::endl;
        // Exit status 1 when serving failed, 0 after a clean stop.
        return served ? 0 : 1;
    } catch (const MailStoreError& e) {
        std::cerr << "mailservice: " << e.what() << "\n";
        return 1;
    }
}
