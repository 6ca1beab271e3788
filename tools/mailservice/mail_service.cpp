#include "tools/mailservice/mail_service.h"

#include "tools/mailservice/connection_stream.h"
#include "tools/mailservice/listening_socket.h"
#include "tools/mailservice/mail_store.h"
#include "tools/mailservice/service_time_text.h"

#include <httplib.h>

#include <unistd.h>

#include <optional>

// The library's request handling (parsing, routing, replies) over a connection the gate took.
class RequestServer : public httplib::Server {
  public:
    void answer(httplib::Stream& connection) {
        bool closed = false;
        process_request(connection, true, closed, nullptr);
    }
};

namespace {

const char* const TextType = "text/plain; charset=ISO-8859-1";

enum class Resource { ChannelList, Time, Messages, Unknown };

struct Target {
    Resource resource = Resource::Unknown;
    std::string channel;
};

// The path arrives percent-decoded, so a channel name may hold blanks.
Target targetOf(const std::string& path) {
    if (path == "/channels")
        return {Resource::ChannelList, {}};
    if (path.size() < 3 || path.front() != '/')
        return {};
    const auto slash = path.find('/', 1);
    if (slash == std::string::npos || slash == 1)
        return {};
    const std::string rest = path.substr(slash);
    const Resource resource = rest == "/" ? Resource::Messages : rest == "/time" ? Resource::Time : Resource::Unknown;
    if (resource == Resource::Unknown)
        return {};
    return {resource, path.substr(1, slash - 1)};
}

bool allows(Resource resource, const std::string& method) {
    if (method == "GET" || method == "HEAD")
        return true;
    return method == "PUT" && resource == Resource::Messages;
}

std::string tagged(std::int64_t time) { return "<ms1970>" + std::to_string(time) + "</ms1970>"; }

void refuse(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", TextType);
}

std::optional<std::size_t> decimalLength(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<std::size_t>(std::stoull(text));
}

// The body's end must be known one way only: by a single Content-Length.
bool framingAllowed(const httplib::Request& req, httplib::Response& res) {
    const bool encoded = req.has_header("Transfer-Encoding");
    const auto lengths = req.get_header_value_count("Content-Length");
    if (lengths > 1)
        refuse(res, 400, "Two Content-Length lines");
    else if (encoded && lengths == 1)
        refuse(res, 400, "Both Content-Length and Transfer-Encoding");
    else if (encoded && req.method == "PUT")
        refuse(res, 411, "Length Required (Transfer-Encoding is not taken)");
    else if (encoded)
        refuse(res, 400, "Transfer-Encoding is not taken");
    else
        return true;
    return false;
}

} // namespace

MailService::MailService(MailStore& store, std::size_t maxBody, Reporter reporter, ConnectionLimits limits)
    : store_(store), maxBody_(maxBody), reporter_(std::move(reporter)), limits_(limits),
      server_(std::make_unique<RequestServer>()),
      gate_({limits.headTimeout, 16 * 1024, limits.maxWaiting},
            [this](int fd, std::string received) { answer(fd, std::move(received)); }) {
    auto& server = *server_;
    server.set_payload_max_length(maxBody_);

    // Everything that can be refused from the request line and the header is refused here,
    // before a body is read. Bodies are taken by their length only: a chunked body would pass
    // any limit checked on a Content-Length that came with it.
    auto admit = [this](const httplib::Request& req, httplib::Response& res) {
        const Target target = targetOf(req.path);
        if (!framingAllowed(req, res))
            return false;
        if (target.resource == Resource::Unknown ||
            (target.resource != Resource::ChannelList && !store_.hasChannel(target.channel))) {
            refuse(res, 404, "Not Found");
        } else if (!allows(target.resource, req.method)) {
            res.set_header("Allow", target.resource == Resource::Messages ? "GET, HEAD, PUT" : "GET, HEAD");
            refuse(res, 405, "Method Not Allowed");
        } else if (!req.has_header("Content-Length")) {
            if (req.method != "PUT")
                return true;
            refuse(res, 411, "Length Required");
        } else if (auto length = decimalLength(req.get_header_value("Content-Length")); !length) {
            refuse(res, 400, "Bad Content-Length");
        } else if (*length > maxBody_) {
            // Refused before reading, also on a GET, whose body would otherwise be read to be dropped.
            refuse(res, 413, "Message over " + std::to_string(maxBody_) + " bytes");
        } else {
            return true;
        }
        return false;
    };
    auto check = [this, admit](const httplib::Request& req, httplib::Response& res) {
        if (admit(req, res))
            return true;
        if (req.method == "PUT")
            report("refused PUT " + req.path + ": " + std::to_string(res.status));
        return false;
    };
    server.set_pre_routing_handler([check](const httplib::Request& req, httplib::Response& res) {
        return check(req, res) ? httplib::Server::HandlerResponse::Unhandled
                               : httplib::Server::HandlerResponse::Handled;
    });
    server.set_expect_100_continue_handler([check](const httplib::Request& req, httplib::Response& res) {
        return check(req, res) ? 100 : res.status;
    });

    server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        const Target target = targetOf(req.path);
        if (target.resource == Resource::ChannelList) {
            std::string list = "<channels>";
            for (const auto& name : store_.channels())
                list += "<channel>" + name + "</channel>";
            res.set_content(list + "</channels>", TextType);
            return;
        }
        if (target.resource == Resource::Time) {
            res.set_content(tagged(store_.now()), TextType);
            return;
        }
        const std::string asked = req.get_param_value("ms1970");
        std::optional<std::int64_t> after;
        if (!asked.empty()) {
            after = parseServiceTimeText(asked);
            if (!after) {
                refuse(res, 400, "ms1970 must be a decimal number of milliseconds");
                return;
            }
        }
        if (auto message = store_.firstAfter(target.channel, after))
            res.set_content(tagged(message->stamp) + message->body, TextType);
        else
            res.set_content("<ms1970>" + asked + "</ms1970>", TextType);
    });

    server.Put(".*", [this](const httplib::Request& req, httplib::Response& res) {
        const Target target = targetOf(req.path);
        if (req.body.size() > maxBody_) {
            refuse(res, 413, "Message over " + std::to_string(maxBody_) + " bytes");
            report("refused PUT " + req.path + ": 413");
            return;
        }
        const std::int64_t stamp = store_.store(target.channel, req.body);
        report("stored message " + std::to_string(stamp) + " on " + target.channel + " (" +
               std::to_string(req.body.size()) + " bytes)");
        res.set_content(tagged(stamp), TextType);
    });

    server.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
        std::string why = "unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
        }
        report(req.method + " " + req.path + " failed: " + why);
        refuse(res, 500, "Store Error");
    });
}

MailService::~MailService() {
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

int MailService::bind(const std::string& address, int port) {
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
    workers_ = std::make_unique<httplib::ThreadPool>(limits_.workers);
    const bool served = gate_.run(listenFd_);
    // Requests under way are answered before serving ends; their time is bounded by the limits.
    workers_->shutdown();
    workers_.reset();
    return served;
}

void MailService::stop() { gate_.stop(); }

void MailService::answer(int fd, std::string received) {
    const auto deadline = ConnectionStream::Clock::now() + limits_.bodyTimeout;
    workers_->enqueue([this, fd, received = std::move(received), deadline]() mutable {
        ConnectionStream connection(fd, std::move(received), deadline, limits_.writeTimeout);
        server_->answer(connection);
    });
}

void MailService::report(const std::string& line) {
    // Lines of requests answered at once must not run into each other.
    const std::lock_guard lock(reportMutex_);
    if (reporter_)
        reporter_(line);
}
