#include "tools/mailservice/mail_service.h"

#include "tools/mailservice/mail_store.h"
#include "tools/mailservice/service_time_text.h"

#include <httplib.h>

#include <optional>
#include <thread>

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

} // namespace

MailService::MailService(MailStore& store, std::size_t maxBody, Reporter reporter)
    : store_(store), maxBody_(maxBody), reporter_(std::move(reporter)), server_(std::make_unique<httplib::Server>()) {
    auto& server = *server_;
    // Clients speak HTTP/1.0 and read each reply up to the closing of the connection.
    server.set_keep_alive_max_count(1);
    server.set_payload_max_length(maxBody_);

    // Everything that can be refused from the request line and the header is refused here,
    // before a body is read.
    auto check = [this](const httplib::Request& req, httplib::Response& res) {
        const Target target = targetOf(req.path);
        if (target.resource == Resource::Unknown ||
            (target.resource != Resource::ChannelList && !store_.hasChannel(target.channel))) {
            refuse(res, 404, "Not Found");
            return false;
        }
        if (!allows(target.resource, req.method)) {
            res.set_header("Allow", target.resource == Resource::Messages ? "GET, HEAD, PUT" : "GET, HEAD");
            refuse(res, 405, "Method Not Allowed");
            return false;
        }
        if (req.method != "PUT")
            return true;
        if (!req.has_header("Content-Length")) {
            refuse(res, 411, "Length Required");
        } else if (auto length = decimalLength(req.get_header_value("Content-Length")); !length) {
            refuse(res, 400, "Bad Content-Length");
        } else if (*length > maxBody_) {
            refuse(res, 413, "Message over " + std::to_string(maxBody_) + " bytes");
        } else {
            return true;
        }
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

MailService::~MailService() = default;

int MailService::bind(const std::string& address, int port) {
    if (port == 0)
        return server_->bind_to_any_port(address);
    return server_->bind_to_port(address, port) ? port : -1;
}

bool MailService::serve() {
    {
        std::lock_guard lock(lifeMutex_);
        if (stopRequested_)
            return true;
        serving_ = true;
    }
    const bool served = server_->listen_after_bind();
    finished_ = true;
    return served;
}

void MailService::stop() {
    {
        std::lock_guard lock(lifeMutex_);
        stopRequested_ = true;
        if (!serving_)
            return;
    }
    while (!server_->is_running() && !finished_)
        std::this_thread::yield();
    server_->stop();
}

void MailService::report(const std::string& line) const {
    if (reporter_)
        reporter_(line);
}
