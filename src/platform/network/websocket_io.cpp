// The WebSocket server and client on Boost.Beast and Asio (Debian's Boost,
// header-only; TLS through OpenSSL): the one file of the program that
// compiles them, since they are slow to compile. Each server runs on one
// thread, its handler's, with every connection's reads, writes and timers
// on one io_context; a client runs its connection on a thread of its own.

// Asio 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "platform/network/relay_protocol.hpp"
#include "platform/network/site_files.hpp"
#include "platform/network/websocket_client.hpp"
#include "platform/network/websocket_server.hpp"

namespace volmark::network {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

std::chrono::microseconds micros(int64_t value) { return std::chrono::microseconds(value); }

// No compression: a message's size on the wire is its size in memory, and
// the limits say what they mean.
template <typename Stream>
void withoutCompression(Stream& ws) {
    // One function serves both ends, so both roles are switched off. The extension is agreed in
    // the handshake, so this must be called before it.
    websocket::permessage_deflate deflate;
    deflate.server_enable = false;
    deflate.client_enable = false;
    ws.set_option(deflate);
}

// A WebSocket close reason holds at most 123 bytes.
std::string closeReasonText(const std::string& reason) { return reason.substr(0, 123); }

}  // namespace

// ------------------------------------------------------------------ server

namespace {

// Declared ahead because Impl keeps pointers to peers, while the code of Peer needs the whole of
// Impl.
struct Peer;

}  // namespace

// The server's state, touched by handlers that run one at a time on the thread in run(), so it has
// no lock. The path of a connection is accept(), an HttpSession, and after the handshake a Peer
// listed in `peers`. The io_context is declared before the acceptor and timers made on it, and so
// is destroyed after them.
struct WebSocketServer::Impl {
    explicit Impl(ServerOptions o) : options(std::move(o)) {}

    ServerOptions options;
    net::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    net::steady_timer tickTimer{ioc};
    net::steady_timer stopTimer{ioc};
    // Null until run() sets it; no connection is accepted before that.
    ServerHandler* handler = nullptr;
    // closeAndStop(): the connections it closed that have not gone yet.
    bool stopping = false;
    std::size_t stillClosing = 0;
    // Ids start at 1 and are not used again, so a late send() or close() for a connection that has
    // gone cannot reach a newer one.
    uint64_t nextId = 1;
    // The open connections of each address: those still asking for files
    // or a handshake, and the WebSocket ones. Shared with every
    // connection's slot, which may outlive the rest when the io_context
    // drops its waiting handlers.
    using AddressCounts = std::map<std::string, std::size_t>;
    std::shared_ptr<AddressCounts> requestsPerAddress = std::make_shared<AddressCounts>();
    std::shared_ptr<AddressCounts> devicesPerAddress = std::make_shared<AddressCounts>();
    // The connections the handler knows of. One taken out by close() or closeAndStop() lives on
    // until its last waiting operation ends, since each operation holds a shared pointer to it.
    std::map<uint64_t, std::shared_ptr<Peer>> peers;
    // The measurements: when the message being handled was read, and the
    // delivery times (microseconds) of what it made.
    Clock::time_point handling{};
    std::vector<int64_t> deliveries;

    void accept();
    void afterHandler();
    void gone(uint64_t id);
    void closedAtStop();
    bool originAllowed(const http::request<http::empty_body>& request) const;
};

namespace {

// Uses find, not [], so that asking about an address adds no entry. With a limit of 2, an address
// holding one place may take another, and one holding two is full.
bool full(const WebSocketServer::Impl::AddressCounts& counts, const std::string& address, std::size_t limit) {
    const auto count = counts.find(address);
    return count != counts.end() && count->second >= limit;
}

// What a connection beyond its address's share is told.
constexpr std::string_view tooManyConnections = "too many connections from this address now\n";

}  // namespace

namespace {

// One address's place among the open connections, given back when it goes.
class AddressSlot {
public:
    AddressSlot(std::shared_ptr<WebSocketServer::Impl::AddressCounts> counts, std::string address)
        : counts_(std::move(counts)), address_(std::move(address)) {
        // The place is taken here, not in full(). The check and this line run in the same handler,
        // with no other connection between them.
        ++(*counts_)[address_];
    }
    // A copy would give the same place back twice.
    AddressSlot(const AddressSlot&) = delete;
    AddressSlot& operator=(const AddressSlot&) = delete;
    ~AddressSlot() {
        // An address with no open connection leaves the map, so it does not grow with every
        // address ever seen.
        if (--(*counts_)[address_] == 0) counts_->erase(address_);
    }
    const std::string& address() const { return address_; }

private:
    std::shared_ptr<WebSocketServer::Impl::AddressCounts> counts_;
    std::string address_;
};

// A WebSocket connection after its handshake.
struct Peer : std::enable_shared_from_this<Peer> {
    Peer(WebSocketServer::Impl& s, websocket::stream<beast::tcp_stream> w, std::unique_ptr<AddressSlot> a)
        : server(s), ws(std::move(w)), slot(std::move(a)), inTimer(ws.get_executor()), outTimer(ws.get_executor()) {}

    // A plain reference: the destructor of a Peer must not use it, since a waiting handler may
    // keep the Peer until the io_context is destroyed, after most of Impl has gone.
    WebSocketServer::Impl& server;
    websocket::stream<beast::tcp_stream> ws;
    std::unique_ptr<AddressSlot> slot;
    // 0 until the handshake succeeds; upgrade() then gives it its number.
    uint64_t id = 0;
    beast::flat_buffer buffer;
    // The first message stays in place while it is being written, because the write only points at
    // its bytes. Adding at the back of a deque does not move it.
    std::deque<std::string> outbox;
    std::deque<Clock::time_point> arrivals;  // with `measure`: of each message in the outbox
    // The bytes of every message in the outbox, the one being written included; messages still
    // held by the test delay do not count.
    std::size_t queued = 0;
    // These flags only go from false to true, except `writing`, which is true while an async_write
    // runs: a WebSocket stream allows one at a time. `closing` stops messages between the handler
    // and this connection, and `ended` means that the socket is closed.
    bool writing = false;
    bool closing = false;
    bool ended = false;
    std::string reason;
    // The test delay: messages waiting to be handled, and to go out.
    std::deque<std::pair<Clock::time_point, std::string>> delayedIn, delayedOut;
    net::steady_timer inTimer, outTimer;

    void read() {
        // `self` keeps the Peer alive while the read waits, even after the server has dropped it
        // from its map.
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->onRead(error);
        });
    }
    void onRead(beast::error_code error) {
        // A normal close by the device arrives here as an error too, so this is the usual way a
        // connection ends.
        if (error) return end();
        std::string message = beast::buffers_to_string(buffer.data());
        buffer.consume(buffer.size());
        // What still comes while closing is read and dropped; the handler no longer hears of it.
        if (closing) return read();
        if (server.options.delay > 0) {
            delayedIn.emplace_back(Clock::now() + micros(server.options.delay), std::move(message));
            // One timer serves the whole queue. The delay is the same for each message, so the
            // first is due first; a queue that already held something has its timer running.
            if (delayedIn.size() == 1) armIn();
        } else {
            // Messages that the handler sends during this call take this time as their arrival. It
            // is reset afterwards, so that what a tick sends is not measured.
            server.handling = Clock::now();
            server.handler->received(id, std::move(message));
            server.handling = {};
            server.afterHandler();
        }
        read();
    }
    void armIn() {
        inTimer.expires_at(delayedIn.front().first);
        inTimer.async_wait([self = shared_from_this()](beast::error_code error) {
            if (error || self->ended) return;
            // The handler may close this connection while it handles a message, so `closing` is
            // looked at again before each one.
            while (!self->delayedIn.empty() && self->delayedIn.front().first <= Clock::now() && !self->closing) {
                std::string message = std::move(self->delayedIn.front().second);
                self->delayedIn.pop_front();
                self->server.handler->received(self->id, std::move(message));
                self->server.afterHandler();
            }
            if (!self->delayedIn.empty() && !self->closing) self->armIn();
        });
    }
    void send(std::string message) {
        if (closing || ended) return;
        if (server.options.delay > 0) {
            delayedOut.emplace_back(Clock::now() + micros(server.options.delay), std::move(message));
            // As in onRead, only the first message of an empty queue starts the timer.
            if (delayedOut.size() == 1) armOut();
            return;
        }
        queue(std::move(message));
    }
    void armOut() {
        outTimer.expires_at(delayedOut.front().first);
        outTimer.async_wait([self = shared_from_this()](beast::error_code error) {
            if (error || self->ended) return;
            // Takes every message that is due, since several may fall due by the time the timer's
            // handler runs.
            while (!self->delayedOut.empty() && self->delayedOut.front().first <= Clock::now()) {
                self->queue(std::move(self->delayedOut.front().second));
                self->delayedOut.pop_front();
            }
            if (!self->delayedOut.empty()) self->armOut();
        });
    }
    void queue(std::string message) {
        // Counted before the check, so the new message is part of the sum. With a limit of 1000,
        // 400 bytes being written and 500 waiting, a message of 200 makes 1100: the 500 and the
        // 200 are dropped, the 400 stay, and `queued` becomes 400.
        queued += message.size();
        if (queued > server.options.longestQueue && !closing) {
            // The device does not read what it is sent: it goes, not the
            // relay's memory. A message being written stays until it is.
            outbox.erase(outbox.begin() + (writing ? 1 : 0), outbox.end());
            // Kept in step with the outbox. Without `measure` the list is empty, so the offset is
            // held to its size.
            arrivals.erase(arrivals.begin() + std::min<std::ptrdiff_t>(writing ? 1 : 0, arrivals.size()), arrivals.end());
            queued = writing ? outbox.front().size() : 0;
            closing = true;
            reason = "the device reads too slowly";
            if (!writing) closeNow();
            return;
        }
        outbox.push_back(std::move(message));
        // Added even when the time is zero, so that the first arrival always belongs to the first
        // message of the outbox.
        if (server.options.measure) arrivals.push_back(server.handling);
        if (!writing) writeNext();
    }
    // Must be called only with a message in the outbox and no write running. Each finished write
    // starts the next, and the last one closes the connection when that was asked for meanwhile.
    void writeNext() {
        writing = true;
        ws.async_write(net::buffer(outbox.front()), [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->writing = false;
            if (error) return self->end();
            self->queued -= self->outbox.front().size();
            self->outbox.pop_front();
            if (!self->arrivals.empty()) {
                const Clock::time_point arrived = self->arrivals.front();
                self->arrivals.pop_front();
                // A zero time marks a message that was not made while handling one just read, such
                // as a tick's.
                if (arrived != Clock::time_point{}) {
                    self->server.deliveries.push_back(
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - arrived).count());
                }
            }
            if (!self->outbox.empty()) return self->writeNext();
            if (self->closing) self->closeNow();
        });
    }
    // Sends the reason, then closes.
    void closeWith(const std::string& why) {
        // A second call does nothing, so the first reason stands. The reason goes out twice:
        // whole, as a Closing message behind what already waits, and shortened in the WebSocket
        // close frame.
        if (closing || ended) return;
        queue(encode(RelayMessage{Closing{why}}));
        // Set before the write started by queue() can report its end, as that happens in a later
        // handler; it then finds the outbox empty and closes.
        closing = true;
        reason = why;
        if (!writing) closeNow();
    }
    void closeNow() {
        ws.async_close(websocket::close_reason(websocket::close_code::policy_error, closeReasonText(reason)),
                       [self = shared_from_this()](beast::error_code) { self->end(); });
    }
    void end() {
        // A failed read, a failed write and a finished close can each lead here for the same
        // connection; only the first may count it as gone.
        if (ended) return;
        ended = true;
        // The cancelled waits return at once and let go of their pointers to this Peer.
        inTimer.cancel();
        outTimer.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
        // During closeAndStop() the server only counts connections down; otherwise it takes this
        // one from its map and tells the handler.
        if (closedAtStop) return server.closedAtStop();
        server.gone(id);
    }
    // Set by closeAndStop() before it closes this connection, so that end() reports to the count
    // and not to the handler.
    bool closedAtStop = false;
};

// A connection before its WebSocket handshake: one HTTP request after
// another, each a file of the site or the handshake.
struct HttpSession : std::enable_shared_from_this<HttpSession> {
    // `slot` counts this connection among its address's requests until it goes or becomes a
    // WebSocket. The session is owned by its waiting operation alone: when none waits, it is
    // destroyed and its socket closes.
    HttpSession(WebSocketServer::Impl& s, tcp::socket socket, std::unique_ptr<AddressSlot> a)
        : server(s), stream(std::move(socket)), slot(std::move(a)) {}

    WebSocketServer::Impl& server;
    beast::tcp_stream stream;
    std::unique_ptr<AddressSlot> slot;
    beast::flat_buffer buffer;
    // Optional because a parser reads only one request; readRequest() makes a new one each time.
    std::optional<http::request_parser<http::empty_body>> parser;
    http::response<http::string_body> response;

    void readRequest() {
        parser.emplace();
        // A header above 8 KiB, or a request with a body, ends in an error, and the connection is
        // shut without an answer.
        parser->header_limit(8 * 1024);
        parser->body_limit(0);
        // This deadline covers both reading the request and writing its answer; the next request
        // on the same connection sets it anew.
        stream.expires_after(micros(server.options.handshakeTimeout));
        http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->shut();
            self->onRequest(self->parser->release());
        });
    }
    void onRequest(http::request<http::empty_body> request) {
        if (websocket::is_upgrade(request)) {
            // The origin is checked before the places, so a page that may not use the relay takes
            // none of the address's WebSocket connections.
            if (!server.originAllowed(request)) {
                return respond(request, http::status::forbidden, "this page's origin may not use the relay\n");
            }
            // The device's place among its address's WebSocket
            // connections; the place it took among those asking goes.
            if (full(*server.devicesPerAddress, slot->address(), server.options.connectionsPerAddress)) {
                return respond(request, http::status::too_many_requests, std::string(tooManyConnections));
            }
            // The new place is made, with its copy of the address, before the assignment destroys
            // the old one, so the address is still there to copy.
            slot = std::make_unique<AddressSlot>(server.devicesPerAddress, slot->address());
            return upgrade(std::move(request));
        }
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            response.set(http::field::allow, "GET, HEAD");
            return respond(request, http::status::method_not_allowed, "only GET and HEAD are served\n");
        }
        if (server.options.site.empty()) return respond(request, http::status::not_found, "no site is served here\n");
        // An unacceptable path and a missing file get the same answer, so the reply does not tell
        // which it was.
        std::optional<SiteFile> file;
        if (auto parts = sitePath(std::string_view(request.target().data(), request.target().size()))) {
            file = readSiteFile(server.options.site, *parts);
        }
        if (!file) return respond(request, http::status::not_found, "not found\n");
        response.set(http::field::cache_control, "no-cache");
        respond(request, http::status::ok, std::move(file->contents), file->type);
    }
    void respond(const http::request<http::empty_body>& request, http::status status, std::string body,
                 std::string_view type = "text/plain; charset=utf-8") {
        response.result(status);
        response.version(request.version());
        // Only a 200 keeps the connection open; after any refusal the device must connect again.
        response.keep_alive(request.keep_alive() && status == http::status::ok);
        response.set(http::field::content_type, beast::string_view(type.data(), type.size()));
        // Tells a browser to keep to the type given and not to guess one from the contents.
        response.set("X-Content-Type-Options", "nosniff");
        // Taken before the body is moved away. A HEAD request gets the length that GET would have,
        // but no body.
        const std::size_t length = body.size();
        if (request.method() != http::verb::head) response.body() = std::move(body);
        response.content_length(length);
        http::async_write(stream, response, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error || !self->response.keep_alive()) return self->shut();
            // Clears the fields of this answer, so that a Cache-Control set for a file does not
            // turn up in the next reply.
            self->response = {};
            self->readRequest();
        });
    }
    void upgrade(http::request<http::empty_body> request) {
        // The stream moves out, so the session cannot be used after this; it goes when the handler
        // that called it returns.
        websocket::stream<beast::tcp_stream> ws(std::move(stream));
        // The WebSocket layer keeps its own time from here on; the deadline left from the HTTP
        // request would otherwise still cut the connection.
        beast::get_lowest_layer(ws).expires_never();
        websocket::stream_base::timeout timeout{};
        timeout.handshake_timeout = micros(server.options.handshakeTimeout);
        timeout.idle_timeout = micros(server.options.idleTimeout);
        // A quiet device is pinged, and its answer counts as activity, so the idle timeout ends
        // only connections that no longer respond.
        timeout.keep_alive_pings = true;
        ws.set_option(timeout);
        withoutCompression(ws);
        ws.read_message_max(longestMessage);
        ws.binary(true);
        auto peer = std::make_shared<Peer>(server, std::move(ws), std::move(slot));
        // Until the handshake succeeds only this handler holds the peer, so on an error it
        // vanishes and its place is given back. The server's handler never hears of it.
        peer->ws.async_accept(request, [peer](beast::error_code error) {
            if (error) return;
            WebSocketServer::Impl& s = peer->server;
            peer->id = s.nextId++;
            // Listed before connected() is called, so that the handler can send to it or close it
            // right there. Reading starts last, so no message comes before connected().
            s.peers[peer->id] = peer;
            s.handler->connected(peer->id);
            s.afterHandler();
            peer->read();
        });
    }
    void shut() {
        beast::error_code ignored;
        // Ends only the sending side, after what was written; the socket itself closes when the
        // session is destroyed.
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }
};

// Refuses a connection beyond its address's share, with a line saying so.
struct Refusal : std::enable_shared_from_this<Refusal> {
    // Written by hand, without reading the request and without a place for the address. The text
    // is a member because the write only points at it.
    explicit Refusal(tcp::socket s) : socket(std::move(s)) {
        text = "HTTP/1.1 429 Too Many Requests\r\nContent-Type: text/plain\r\nConnection: close\r\n"
               "Content-Length: " + std::to_string(tooManyConnections.size()) + "\r\n\r\n" +
               std::string(tooManyConnections);
    }
    tcp::socket socket;
    std::string text;
    void go() {
        net::async_write(socket, net::buffer(text), [self = shared_from_this()](beast::error_code, std::size_t) {
            beast::error_code ignored;
            self->socket.shutdown(tcp::socket::shutdown_send, ignored);
        });
    }
};

}  // namespace

// Waits for one connection and then calls itself again. Closing the acceptor, as closeAndStop()
// does, makes the wait end as aborted, which ends the chain.
void WebSocketServer::Impl::accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted) return;
        if (!error) {
            beast::error_code ignored;
            // Records are small and go at once: no waiting to fill a packet.
            socket.set_option(tcp::no_delay(true), ignored);
            const std::string address = socket.remote_endpoint(ignored).address().to_string();
            if (full(*requestsPerAddress, address, options.requestsPerAddress)) {
                std::make_shared<Refusal>(std::move(socket))->go();
            } else {
                auto slot = std::make_unique<AddressSlot>(requestsPerAddress, address);
                std::make_shared<HttpSession>(*this, std::move(socket), std::move(slot))->readRequest();
            }
        }
        accept();
    });
}

bool WebSocketServer::Impl::originAllowed(const http::request<http::empty_body>& request) const {
    const auto origin = request.find(http::field::origin);
    // Only browsers send an Origin; a page of another site may not use the
    // relay in its visitor's name.
    if (origin == request.end()) return true;
    const std::string value(origin->value().data(), origin->value().size());
    const auto host = request.find(http::field::host);
    if (host != request.end()) {
        const std::string own(host->value().data(), host->value().size());
        if (value == "http://" + own || value == "https://" + own) return true;
    }
    for (const std::string& allowed : options.origins) {
        if (value == allowed) return true;
    }
    return false;
}

// Must follow every call into the handler, since each may change how long it can stay quiet.
// INT64_MAX means that no tick is needed; any other value is the wait in microseconds until the
// next one.
void WebSocketServer::Impl::afterHandler() {
    const int64_t quiet = handler->quietFor();
    if (quiet == INT64_MAX) {
        tickTimer.cancel();
        return;
    }
    // Setting a new time cancels the wait before it, whose handler then gets an error and returns.
    tickTimer.expires_after(micros(quiet));
    tickTimer.async_wait([this](beast::error_code error) {
        if (error) return;
        handler->tick();
        afterHandler();
    });
}

void WebSocketServer::Impl::closedAtStop() {
    // Called once for each connection that closeAndStop() counted; the last one stops the loop
    // without waiting for the time limit.
    if (--stillClosing == 0) ioc.stop();
}

void WebSocketServer::Impl::gone(uint64_t id) {
    // An id no longer in the map was closed by the server itself, through close(), so
    // disconnected() is not called for it.
    if (peers.erase(id) == 0) return;
    handler->disconnected(id);
    afterHandler();
}

// Listens as soon as it is made, so address() and port() can be asked before run(). Connections
// made until then wait in the system's queue.
WebSocketServer::WebSocketServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    beast::error_code error;
    const auto address = net::ip::make_address(impl_->options.address, error);
    if (error) throw std::runtime_error("'" + impl_->options.address + "' is no address to listen at");
    const tcp::endpoint endpoint(address, impl_->options.port);
    tcp::acceptor& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), error);
    // Lets a restarted relay take its port again while old connections to it are still in the
    // system's TIME_WAIT state. Each step runs only if those before it succeeded, so `error` holds
    // the first failure.
    if (!error) acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) {
        throw std::runtime_error("cannot listen at " + impl_->options.address + " port " +
                                 std::to_string(impl_->options.port) + ": " + error.message());
    }
}

WebSocketServer::~WebSocketServer() = default;

// Asked of the socket, not of the options, so with port 0 the port() below gives the one the
// system chose.
std::string WebSocketServer::address() const { return impl_->acceptor.local_endpoint().address().to_string(); }
uint16_t WebSocketServer::port() const { return impl_->acceptor.local_endpoint().port(); }
std::size_t WebSocketServer::connections() const { return impl_->peers.size(); }

// Blocks until stop() or the end of closeAndStop(), and calls the handler only from this thread.
// The handler must outlive the call.
void WebSocketServer::run(ServerHandler& handler) {
    impl_->handler = &handler;
    impl_->accept();
    impl_->ioc.run();
    // Whatever is still open goes with the server.
    impl_->peers.clear();
}

// Ends run() without closing messages; closeAndStop() is the way that tells the devices why.
void WebSocketServer::stop() { impl_->ioc.stop(); }

void WebSocketServer::closeAndStop(const std::string& reason, int64_t within) {
    // Posted, so the work runs on the loop's thread and may be asked for from another one. The
    // reason is copied, as the caller's text may be gone by then.
    net::post(impl_->ioc, [s = impl_.get(), reason, within] {
        // A second request would count the connections and set the timer anew; the first one
        // stands.
        if (s->stopping) return;
        s->stopping = true;
        beast::error_code ignored;
        s->acceptor.close(ignored);
        s->tickTimer.cancel();
        // The handler hears of none of them: it is done with.
        std::map<uint64_t, std::shared_ptr<Peer>> open = std::move(s->peers);
        s->peers.clear();
        for (auto& [id, peer] : open) {
            // An ended peer will not report again, and counting it would hold the loop until the
            // time limit.
            if (peer->ended) continue;
            peer->closedAtStop = true;
            ++s->stillClosing;
            peer->closeWith(reason);
        }
        if (s->stillClosing == 0) return s->ioc.stop();
        // Devices that do not answer the close are left behind after `within` microseconds.
        s->stopTimer.expires_after(micros(within));
        s->stopTimer.async_wait([s](beast::error_code error) {
            if (!error) s->ioc.stop();
        });
    });
}

std::string WebSocketServer::deliveryTimes() const {
    // Sorts a copy, so the order of arrival is kept. No lock guards the list, so it must not be
    // asked for from another thread while run() is going.
    std::vector<int64_t> times = impl_->deliveries;
    if (times.empty()) return "no deliveries measured";
    std::sort(times.begin(), times.end());
    auto at = [&](double share) {
        // The index is the share of the count, rounded down and held to the last. With 10 times,
        // 0.5 gives index 5 and 0.99 gives index 9, the longest; 2500 microseconds print as 2.500
        // ms.
        return static_cast<double>(times[std::min(times.size() - 1, static_cast<std::size_t>(share * times.size()))]) /
               1000.0;
    };
    char line[160];
    std::snprintf(line, sizeof line, "%zu deliveries, from arrival to written: median %.3f ms, 99th percentile %.3f ms",
                  times.size(), at(0.5), at(0.99));
    return line;
}

void WebSocketServer::send(uint64_t connection, std::string message) {
    // An unknown id is passed over: the connection may have gone just before. Like close(), this
    // touches the map without a lock and belongs on the loop's thread.
    if (auto found = impl_->peers.find(connection); found != impl_->peers.end()) found->second->send(std::move(message));
}

void WebSocketServer::close(uint64_t connection, const std::string& reason) {
    auto found = impl_->peers.find(connection);
    if (found == impl_->peers.end()) return;
    // Keeps the peer alive past the erase. It leaves the map first, so later sends to it are
    // dropped, connections() no longer counts it, and its end does not call disconnected().
    std::shared_ptr<Peer> peer = found->second;
    impl_->peers.erase(found);
    peer->closeWith(reason);
}

// ------------------------------------------------------------------ client

std::optional<ClientUrl> readClientUrl(const std::string& url, std::string& problem) {
    ClientUrl parts;
    std::string_view rest = url;
    if (rest.starts_with("ws://")) {
        rest.remove_prefix(5);
    } else if (rest.starts_with("wss://")) {
        parts.secure = true;
        rest.remove_prefix(6);
    } else {
        problem = "'" + url + "' is no relay address: it starts with ws:// or wss://";
        return std::nullopt;
    }
    const std::size_t slash = rest.find('/');
    // Without a slash, this takes all of the rest, and the path keeps its default "/".
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos) parts.path = std::string(rest.substr(slash));
    parts.port = parts.secure ? "443" : "80";
    std::size_t colon = authority.rfind(':');
    // Brackets hold an IPv6 host, whose own colons must not be taken for the port's. In "[h]:81"
    // the ']' is at 2, so the host is "h" and the port follows the colon at 3. Without a closing
    // bracket the host stays empty and is refused below.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) colon = std::string_view::npos;
        parts.host = std::string(authority.substr(1, close == std::string_view::npos ? 0 : close - 1));
        colon = close != std::string_view::npos && close + 1 < authority.size() && authority[close + 1] == ':'
                    ? close + 1
                    : std::string_view::npos;
    } else {
        parts.host = std::string(authority.substr(0, colon));
    }
    if (colon != std::string_view::npos) parts.port = std::string(authority.substr(colon + 1));
    // The order matters: std::stoul is reached only with one to five digits, so it can neither
    // throw nor overflow. "65536" is refused by the last test, and "host:" by the first.
    const bool portGood = !parts.port.empty() && parts.port.size() <= 5 &&
                          parts.port.find_first_not_of("0123456789") == std::string::npos &&
                          std::stoul(parts.port) > 0 && std::stoul(parts.port) < 65536;
    if (parts.host.empty() || !portGood) {
        problem = "'" + url + "' is no relay address: it names no host, or no port from 1 to 65535";
        return std::nullopt;
    }
    return parts;
}

// What the game's thread and the connection's thread share, whatever the
// stream below the WebSocket.
struct WebSocketClient::Impl {
    // The client holds this base by pointer, so the destructor must be virtual to take down the
    // stream as well.
    virtual ~Impl() = default;

    // From here to `closing`, only the connection's thread touches these once it runs; the game's
    // thread reaches them by posting work. They need no lock.
    net::io_context ioc{1};
    std::deque<std::string> outbox;
    bool writing = false;
    bool closing = false;
    std::thread thread;

    // Guards the inbox, the closing reason and `finished`, which both threads use; `arrived` is
    // signalled when any of them changes.
    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::string> inbox;
    std::string closedReason;
    bool finished = false;

    virtual void read() = 0;
    virtual void writeNext() = 0;
    virtual void closeNow() = 0;

    void delivered(std::string message) {
        std::lock_guard lock(mutex);
        inbox.push_back(std::move(message));
        arrived.notify_all();
    }
    void end(beast::error_code error, const std::string& said) {
        std::lock_guard lock(mutex);
        // The first reason stands: a read and a write can both fail when a connection goes. A
        // reason given by the relay is preferred to the general words, and the text is never left
        // empty, since empty means open.
        if (closedReason.empty()) {
            closedReason = !said.empty()                        ? said
                           : error == websocket::error::closed ? "the relay closed the connection"
                                                                : "the connection broke: " + error.message();
        }
        arrived.notify_all();
    }
};

namespace {

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// The connection over a stream: beast::tcp_stream for ws://, TlsStream for
// wss://.
template <typename Stream>
struct ClientOn : WebSocketClient::Impl {
    template <typename... Layers>
    explicit ClientOn(Layers&... layers) : ws(ioc, layers...) {}

    websocket::stream<Stream> ws;
    beast::flat_buffer buffer;

    void read() override {
        // `this` is enough here, without shared ownership: the client's destructor joins the
        // thread before the stream goes.
        ws.async_read(buffer, [this](beast::error_code error, std::size_t) {
            // After an error no further read is started, which lets the thread's loop run out of
            // work.
            if (error) return end(error, std::string(ws.reason().reason.data(), ws.reason().reason.size()));
            delivered(beast::buffers_to_string(buffer.data()));
            buffer.consume(buffer.size());
            read();
        });
    }
    void writeNext() override {
        writing = true;
        // As on the server, the message stays first in the outbox until it is written, and
        // `writing` keeps a second write from starting.
        ws.async_write(net::buffer(outbox.front()), [this](beast::error_code error, std::size_t) {
            writing = false;
            if (error) return end(error, {});
            outbox.pop_front();
            if (!outbox.empty()) return writeNext();
            if (closing) closeNow();
        });
    }
    void closeNow() override {
        // The result is not needed: the read that is waiting ends with an error and records why
        // the connection closed.
        ws.async_close(websocket::close_code::normal, [](beast::error_code) {});
    }
};

// wss://: the TLS context lives before the stream and after it.
struct TlsContext {
    net::ssl::context tls{net::ssl::context::tls_client};
};
// The order of the bases matters: TlsContext is built first, so ClientOn gets a finished context,
// and it is destroyed last.
struct SecureClient : TlsContext, ClientOn<TlsStream> {
    SecureClient() : ClientOn<TlsStream>(tls) {}
};

// Tells an IP address from a name without a lookup; trustOnly() checks the two against different
// entries of a certificate.
bool isAddress(const std::string& host) {
    beast::error_code error;
    net::ip::make_address(host, error);
    return !error;
}

// The relay's certificate must lead to an authority of the system's store
// (and of `caFile`, when one is named) and be made out to `host`: the
// checks are OpenSSL's own, made during the handshake.
void trustOnly(SecureClient& c, const std::string& host, const std::string& caFile) {
    beast::error_code error;
    // The stream uses the context's store of authorities when it verifies, so those loaded now
    // count although the stream already exists.
    c.tls.set_default_verify_paths(error);
    if (!caFile.empty()) {
        c.tls.load_verify_file(caFile, error);
        if (error) throw std::runtime_error("cannot read the certificates of " + caFile + ": " + error.message());
    }
    // On the stream, not the context: the stream took the context's mode
    // when it was made.
    c.ws.next_layer().set_verify_mode(net::ssl::verify_peer);
    SSL* ssl = c.ws.next_layer().native_handle();
    X509_VERIFY_PARAM* wanted = SSL_get0_param(ssl);
    // A host the checks cannot take (an IPv6 address with a zone, which
    // OpenSSL does not read) would leave the certificate's name unchecked:
    // such a host is refused, never trusted on its authority alone.
    bool checked = false;
    if (isAddress(host)) {
        checked = X509_VERIFY_PARAM_set1_ip_asc(wanted, host.c_str()) == 1;
    } else {
        // The name also tells a server of several sites which one is meant.
        X509_VERIFY_PARAM_set_hostflags(wanted, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        checked = SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
                  X509_VERIFY_PARAM_set1_host(wanted, host.c_str(), 0) == 1;
    }
    if (!checked) {
        throw std::runtime_error("cannot check that the relay's certificate is made out to " + host +
                                 ": name the relay by another name or address");
    }
}

// Why the TLS handshake failed, in the player's words where the relay's
// certificate was refused.
std::string tlsRefusal(SecureClient& c, const std::string& host, beast::error_code error) {
    // The verdict stays X509_V_OK when the handshake failed for a reason other than the
    // certificate, such as a broken connection; the stream's own error is then the one to show.
    const long verdict = SSL_get_verify_result(c.ws.next_layer().native_handle());
    switch (verdict) {
        case X509_V_OK: return error.message();
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return "the relay's certificate is refused: it is not made out to " + host;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
            return std::string("the relay's certificate is refused: no authority this machine trusts signed it (") +
                   X509_verify_cert_error_string(verdict) + ")";
        default:
            return std::string("the relay's certificate is refused: ") + X509_verify_cert_error_string(verdict);
    }
}

// Connects `c` to the relay within `timeout`: the name looked up, TCP,
// TLS for wss://, then the WebSocket handshake. Throws saying which step
// failed and why.
template <typename Client>
void connectClient(Client& c, const ClientUrl& url, int64_t timeout) {
    constexpr bool secure = std::is_same_v<Client, SecureClient>;
    tcp::resolver resolver(c.ioc);
    // Starts as a timeout, so if the loop runs out of time before any step calls done(), that is
    // what gets reported. `step` always names the step under way.
    beast::error_code failure = net::error::timed_out;
    std::string step = "connect to";
    std::string why;
    // Whatever way the steps end, the connection's own timers may still
    // wait: the first end stops the loop.
    auto done = [&](beast::error_code error) {
        failure = error;
        c.ioc.stop();
    };
    // The handlers below hold references to the locals of this function. That works because they
    // run only inside run_for(); after it, a success has none left and a failure throws, which
    // destroys the client.
    auto& tcpLayer = beast::get_lowest_layer(c.ws);
    auto websocketHandshake = [&] {
        step = "open a WebSocket with";
        // Hands the timing over to the WebSocket layer, whose handshake and idle limits are set
        // here.
        tcpLayer.expires_never();
        websocket::stream_base::timeout options{};
        options.handshake_timeout = micros(timeout);
        options.idle_timeout = std::chrono::seconds(30);
        options.keep_alive_pings = true;
        c.ws.set_option(options);
        withoutCompression(c.ws);
        c.ws.read_message_max(longestMessage + 64);
        c.ws.binary(true);
        c.ws.async_handshake(url.host + ":" + url.port, url.path, done);
    };
    // Covers connecting and TLS; the name lookup is not under the stream's timer and is bounded by
    // run_for() alone.
    tcpLayer.expires_after(micros(timeout));
    resolver.async_resolve(url.host, url.port, [&](beast::error_code error, tcp::resolver::results_type found) {
        if (error) {
            step = "find";
            return done(error);
        }
        tcpLayer.async_connect(found, [&](beast::error_code error, const tcp::endpoint&) {
            if (error) return done(error);
            beast::error_code ignored;
            tcpLayer.socket().set_option(tcp::no_delay(true), ignored);
            if constexpr (secure) {
                step = "open a TLS connection with";
                c.ws.next_layer().async_handshake(net::ssl::stream_base::client, [&](beast::error_code error) {
                    if (error) {
                        why = tlsRefusal(c, url.host, error);
                        return done(error);
                    }
                    websocketHandshake();
                });
            } else {
                websocketHandshake();
            }
        });
    });
    // Bounds all the steps together. The extra 100 ms lets the stream's own timer fire first, so
    // its error comes through done().
    c.ioc.run_for(micros(timeout) + std::chrono::milliseconds(100));
    if (failure) {
        throw std::runtime_error("cannot " + step + " " + url.host + " port " + url.port + ": " +
                                 (why.empty() ? failure.message() : why));
    }
}

std::unique_ptr<WebSocketClient::Impl> connected(const ClientUrl& url, int64_t timeout, const std::string& caFile) {
    if (url.secure) {
        auto client = std::make_unique<SecureClient>();
        // The checks must be in place before connectClient() makes the TLS handshake. If either
        // call throws, the client and its socket go with it.
        trustOnly(*client, url.host, caFile);
        connectClient(*client, url, timeout);
        return client;
    }
    auto client = std::make_unique<ClientOn<beast::tcp_stream>>();
    connectClient(*client, url, timeout);
    return client;
}

}  // namespace

WebSocketClient::WebSocketClient(const ClientUrl& url, int64_t timeout, const std::string& caFile)
    : impl_(connected(url, timeout, caFile)) {
    Impl& c = *impl_;
    // connectClient() left the loop stopped, and a stopped io_context would return from run() at
    // once.
    c.ioc.restart();
    // Started before the thread, so that run() has work to wait for and does not end immediately.
    c.read();
    c.thread = std::thread([&c] {
        c.ioc.run();
        std::lock_guard lock(c.mutex);
        // Reached when the loop has no work left or was stopped; the destructor waits for this.
        c.finished = true;
        c.arrived.notify_all();
    });
}

WebSocketClient::~WebSocketClient() {
    close();
    Impl& c = *impl_;
    {
        std::unique_lock lock(c.mutex);
        // A relay that does not answer the close is left after two seconds.
        if (!c.arrived.wait_for(lock, std::chrono::seconds(2), [&] { return c.finished; })) c.ioc.stop();
    }
    if (c.thread.joinable()) c.thread.join();
}

void WebSocketClient::send(std::string message) {
    // Posted from the game's thread and run in the order posted, which keeps the messages in
    // order. A message sent after close() is dropped.
    net::post(impl_->ioc, [this, message = std::move(message)]() mutable {
        Impl& c = *impl_;
        if (c.closing) return;
        c.outbox.push_back(std::move(message));
        if (!c.writing) c.writeNext();
    });
}

std::vector<std::string> WebSocketClient::take() {
    std::lock_guard lock(impl_->mutex);
    // Moves the texts out under the lock, so both threads hold it only briefly; with nothing there
    // the result is empty.
    std::vector<std::string> messages(std::make_move_iterator(impl_->inbox.begin()),
                                      std::make_move_iterator(impl_->inbox.end()));
    impl_->inbox.clear();
    return messages;
}

bool WebSocketClient::waitFor(int64_t microseconds) {
    std::unique_lock lock(impl_->mutex);
    // The condition also holds when the connection has ended, so the caller does not sit out the
    // whole time. Messages that came before the end still give true; an end with an empty inbox
    // gives false.
    impl_->arrived.wait_for(lock, micros(microseconds),
                            [&] { return !impl_->inbox.empty() || !impl_->closedReason.empty(); });
    return !impl_->inbox.empty();
}

std::string WebSocketClient::closedReason() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->closedReason;
}

void WebSocketClient::close() {
    net::post(impl_->ioc, [this] {
        Impl& c = *impl_;
        if (c.closing) return;
        c.closing = true;
        // With messages still going out, writeNext() closes after the last of them. Calling
        // close() again, as the destructor does, changes nothing.
        if (!c.writing && c.outbox.empty()) c.closeNow();
    });
}

}  // namespace volmark::network
