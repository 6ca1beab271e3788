/*
 * Runs a complete request head through the HTTP library's own request processing, with the
 * handlers set up in the constructor recording what the library found. The expect-100 and
 * pre-routing handlers both call admit, which applies the admission and reads Content-Length, and
 * the logger keeps the status and body of any reply the library made. read clears that state,
 * feeds the head through a BufferedRequestStream and turns the recorded fields into a HeadVerdict:
 * taken, with its body length and any 100-continue interim, or refused, with the library's written
 * reply, its status and a one-line reason.
 */
#include "tools/mailservice/head_reader.h"

#include "tools/mailservice/buffered_request_stream.h"
#include "tools/mailservice/request_head.h"

#include <charconv>

namespace {

// Why the library refused a head it could not read.
std::string libraryRefusal(int status) {
    // 414 is the library's answer to a request target longer than its configured limit, so the
    // reason names that limit.
    if (status == 414)
        return "request line over " + std::to_string(CPPHTTPLIB_REQUEST_URI_MAX_LENGTH) + " bytes";
    if (status == 400)
        return "request line or header not understood";
    return "refused by the HTTP library";
}

} // namespace

HeadReader::HeadReader(Admission admission) : admission_(std::move(admission)) {
    // Returning 100 lets the library write the "HTTP/1.1 100" interim itself; on a refusal the
    // status that admit set is returned instead, and the library answers with it.
    set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
        return admit(req, res) ? 100 : res.status;
    });
    // The head has been read whole: nothing goes on to routing or to reading a body.
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // Handled stops the library here, so no handler is routed to and no body is read.
        admit(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    // The logger sees the reply the library made, so a refusal's status and body text can be
    // handed back by read.
    set_logger([this](const httplib::Request&, const httplib::Response& res) {
        status_ = res.status;
        refusal_ = res.body;
    });
}

bool HeadReader::admit(const httplib::Request& req, httplib::Response& res) {
    taken_ = admission_(req, res);
    bodyLength_ = 0;
    if (taken_ && req.has_header("Content-Length")) {
        const std::string text = req.get_header_value("Content-Length");
        // from_chars into an unsigned type takes only decimal digits, with no sign or spaces:
        // "12x" stops before the x and "-5" parses nothing, both giving 400, and a number too
        // large for size_t reports result_out_of_range.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bodyLength_);
        if (error != std::errc() || end != text.data() + text.size()) {
            taken_ = false;
            res.status = 400;
            res.set_content("Bad Content-Length\n", "text/plain");
        }
    }
    return taken_;
}

HeadVerdict HeadReader::read(const std::string& head, const Peer& peer) {
    // The handlers set these fields only when they are reached, so a leftover value from the last
    // head would be taken for this one.
    parsed_ = taken_ = false;
    bodyLength_ = 0;
    what_.clear();
    status_ = 0;
    refusal_.clear();

    BufferedRequestStream stream(head, peer.address, peer.port);
    bool closed = false;
    // The callback runs only once the request line and headers are parsed, so parsed_ stays false
    // when the library could not read the head.
    process_request(stream, true, closed, [this](httplib::Request& req) {
        parsed_ = true;
        what_ = printableFirstLine(req.method + " " + req.target);
    });

    HeadVerdict verdict;
    verdict.what = parsed_ ? what_ : "\"" + printableFirstLine(head) + "\"";
    // An interim is cut at the end of its header block: find locates CR LF CR LF and +4 keeps
    // those four bytes.
    if (taken_) {
        verdict.taken = true;
        verdict.bodyLength = bodyLength_;
        // The library answers "Expect: 100-continue" before its routing; pass that interim on.
        if (stream.written().rfind("HTTP/1.1 100 ", 0) == 0)
            verdict.interim = stream.written().substr(0, stream.written().find("\r\n\r\n") + 4);
        return verdict;
    }
    verdict.reply = stream.written();
    verdict.status = status_;
    // With no body text from the library, a reason is derived from the status alone.
    verdict.why = refusal_.empty() ? libraryRefusal(status_) : refusal_.substr(0, refusal_.find('\n'));
    return verdict;
}
