/*
 * Connects the store to the request gate and the HTTP library. The constructor builds the head
 * reader, whose admission checks channels and body size, collects the reachable channels, and
 * registers GET and PUT handlers plus exception and logging hooks on the RequestServer. bind opens
 * the listening socket, and serve runs the gate on it with a worker pool made for that run. The
 * gate hands each whole request to answer, which queues it on a worker; the worker builds the
 * reply with the server and gives it back to the gate to send. report passes lines to the reporter
 * one at a time.
 */
#include "tools/mailservice/mail_service.h"

#include "tools/mailservice/head_reader.h"
#include "tools/mailservice/listening_socket.h"
#include "tools/mailservice/mail_store.h"
#include "tools/mailservice/request_head.h"
#include "tools/mailservice/request_route.h"
#include "tools/mailservice/request_server.h"
#include "tools/mailservice/service_options.h"
#include "tools/mailservice/service_time_text.h"

#include <httplib.h>

#include <unistd.h>

#include <algorithm>
#include <optional>

namespace {

// Wraps a time, e.g. 42 becomes "<ms1970>42</ms1970>".
std::string tagged(std::int64_t time) { return "<ms1970>" + std::to_string(time) + "</ms1970>"; }

} // namespace

MailService::MailService(MailStore& store, std::size_t maxBody, Reporter reporter, ConnectionLimits limits)
    : store_(store), maxBody_(maxBody), reporter_(std::move(reporter)), limits_(limits),
      server_(std::make_unique<RequestServer>()),
      gate_({limits.headTimeout, limits.requestTimeout, limits.writeTimeout, 16 * 1024, limits.maxWaiting},
            [this](const std::string& head, const Peer& peer) { return headReader_->read(head, peer); },
            [this](RequestGate::Request request) { answer(std::move(request)); },
            [this](const std::string& line) { report(line); }) {
    // Everything that can be refused from the request line and the header is refused as soon as
    // the head is here, before a body is read. Bodies are taken by their length only: a chunked
    // body would pass any limit checked on a Content-Length that came with it.
    headReader_ = std::make_unique<HeadReader>([this](const httplib::Request& req, httplib::Response& res) {
        // The admission receives offers and maxBody_, so an unknown channel or an oversized body
        // is refused from the head alone.
        return admitRequest(req, res, [this](const std::string& channel) { return offers(channel); }, maxBody_);
    });

    // channels() throws MailStoreError when the store cannot list them; names failing
    // usableChannelName are left out of offered_.
    for (auto& channel : store_.channels())
        if (usableChannelName(channel))
            offered_.push_back(std::move(channel));

    auto& server = *server_;
    // The library applies the same body limit when it reads a body.
    server.set_payload_max_length(maxBody_);
    server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        const Target target = targetOf(req.path);
        if (target.resource == Resource::ChannelList) {
            std::string list = "<channels>";
            for (const auto& name : offered_)
                list += "<channel>" + name + "</channel>";
            res.set_content(list + "</channels>", TextType);
            return;
        }
        if (target.resource == Resource::Time) {
            res.set_content(tagged(store_.now()), TextType);
            return;
        }
        // get_param_value gives an empty string when the parameter is missing, so a missing T and
        // an empty T both leave after unset and ask for the channel's first message.
        const std::string asked = req.get_param_value("ms1970");
        std::optional<std::int64_t> after;
        if (!asked.empty()) {
            after = parseServiceTimeText(asked);
            if (!after) {
                refuse(res, 400, "ms1970 must be a decimal number of milliseconds");
                return;
            }
        }
        // With no later message, asked is echoed unchanged, so without T the reply is an empty
        // "<ms1970></ms1970>".
        if (auto message = store_.firstAfter(target.channel, after))
            res.set_content(tagged(message->stamp) + message->body, TextType);
        else
            res.set_content("<ms1970>" + asked + "</ms1970>", TextType);
    });

    server.Put(".*", [this](const httplib::Request& req, httplib::Response& res) {
        const Target target = targetOf(req.path);
        // store throws MailStoreError, e.g. once stamps are used up; the exception handler below
        // then answers 500.
        const std::int64_t stamp = store_.store(target.channel, req.body);
        report("stored message " + std::to_string(stamp) + " on " + target.channel + " (" +
               std::to_string(req.body.size()) + " bytes)");
        res.set_content(tagged(stamp), TextType);
    });

    // A handler that throws ends up here: the failure gets one report line, with the exception's
    // text when it is a std::exception, and the client gets 500.
    server.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
        std::string why = "unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
        }
        report(printableFirstLine(req.method + " " + req.target) + " from " +
               Peer{req.remote_addr, req.remote_port}.text() + " failed: " + why);
        refuse(res, 500, "Store Error");
    });
    // Refusals made while answering (a failure has its own line above).
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // 500 is skipped because the exception handler has already reported that failure.
        if (res.status >= 400 && res.status != 500)
            report("refused " + printableFirstLine(req.method + " " + req.target) + " from " +
                   Peer{req.remote_addr, req.remote_port}.text() + ": " + std::to_string(res.status) + " " +
                   res.body.substr(0, res.body.find('\n')));
    });
}

// Closes the listening socket only when bind opened one.
MailService::~MailService() {
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

int MailService::bind(const std::string& address, int port) {
    // Only one listening socket is kept; a second bind is refused rather than replacing the first.
    if (listenFd_ >= 0) {
        bindError_ = "already listening";
        return -1;
    }
    auto opened = openListeningSocket(address, port);
    if (auto* why = std::get_if<std::string>(&opened)) {
        bindError_ = *why;
        return -1;
    }
    const auto& socket = std::get<ListeningSocket>(opened);
    listenFd_ = socket.fd;
    return socket.port;
}

bool MailService::serve() {
    if (listenFd_ < 0)
        return false;
    // The pool is made fresh for each run with limits_.workers threads; answer uses it, and the
    // gate only calls answer while run is going.
    workers_ = std::make_unique<httplib::ThreadPool>(limits_.workers);
    const bool served = gate_.run(listenFd_);
    // Requests under way are answered before serving ends; what of a reply its socket does not
    // take at once is dropped, since the gate has stopped.
    workers_->shutdown();
    // Dropping the pool means a later answer would have no pool to queue on, which is why the pool
    // lives only as long as the run.
    workers_.reset();
    return served;
}

void MailService::stop() { gate_.stop(); }

// A linear search over the offered names, in the order the store lists them.
bool MailService::offers(const std::string& channel) const {
    return std::find(offered_.begin(), offered_.end(), channel) != offered_.end();
}

void MailService::answer(RequestGate::Request request) {
    // The lambda owns the request, so it outlives the call; the server's reply goes back to the
    // gate, which sends it.
    workers_->enqueue([this, request = std::move(request)] { gate_.reply(request, server_->answer(request)); });
}

void MailService::report(const std::string& line) {
    // Lines of requests answered at once must not run into each other.
    const std::lock_guard lock(reportMutex_);
    // An empty reporter turns reporting off; the lock is taken either way.
    if (reporter_)
        reporter_(line);
}
