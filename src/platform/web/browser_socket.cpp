// The relay's WebSocket client in a browser page: the same calls as the
// desktop's (platform/network/websocket_client.hpp), over the browser's own
// WebSocket, which the page's script (web/page-session.js, the sockets of
// globalThis.volmarkSession) opens and whose messages it gathers while the
// game runs. The page has one thread: every wait here gives control back to
// the browser (Asyncify), which is when messages arrive and pings are
// answered.

#include <emscripten.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/network/websocket_client.hpp"

// The page's side. A socket is a number the page hands out; messages come
// as whole binary messages, in order.

EM_JS(int, socket_open, (const char* url), { return volmarkSession.sockets.open(UTF8ToString(url)); });

// Resolves to 1 once the socket is open, 0 once it closed or the time is up.
EM_ASYNC_JS(int, socket_awaitOpen, (int socket, double milliseconds), {
    return await volmarkSession.sockets.awaitOpen(socket, milliseconds);
});

EM_JS(void, socket_send, (int socket, const char* bytes, size_t length), {
    volmarkSession.sockets.send(socket, HEAPU8.slice(bytes, bytes + length));
});

// The length of the next message that came, or -1 when none waits.
EM_JS(int, socket_nextLength, (int socket), { return volmarkSession.sockets.nextLength(socket); });

EM_JS(void, socket_takeInto, (int socket, char* into), {
    HEAPU8.set(volmarkSession.sockets.take(socket), into);
});

// Resolves once a message waits, the socket closed, or the time is up.
EM_ASYNC_JS(void, socket_wait, (int socket, double milliseconds), {
    await volmarkSession.sockets.wait(socket, milliseconds);
});

// Why the socket closed ("" while open), into a buffer of `length` bytes.
EM_JS(void, socket_closedReason, (int socket, char* into, int length), {
    stringToUTF8(volmarkSession.sockets.closedReason(socket), into, length);
});

EM_JS(void, socket_close, (int socket), { volmarkSession.sockets.close(socket); });

namespace volmark::network {

namespace {

std::string addressOf(const ClientUrl& url) {
    const bool bracketed = url.host.find(':') != std::string::npos;  // an IPv6 address
    return std::string(url.secure ? "wss://" : "ws://") + (bracketed ? "[" + url.host + "]" : url.host) + ":" +
           url.port + url.path;
}

}  // namespace

struct WebSocketClient::Impl {
    int socket = 0;
    bool closed = false;
};

// The browser checks a wss:// relay's certificate against its own store:
// the page names no authority file.
WebSocketClient::WebSocketClient(const ClientUrl& url, int64_t timeout, const std::string& /*caFile*/)
    : impl_(std::make_unique<Impl>()) {
    const std::string address = addressOf(url);
    impl_->socket = socket_open(address.c_str());
    if (socket_awaitOpen(impl_->socket, static_cast<double>(timeout) / 1000.0) == 0) {
        std::string why = closedReason();
        socket_close(impl_->socket);
        impl_->closed = true;
        throw std::runtime_error("cannot reach the relay at " + address + ": " +
                                 (why.empty() ? "it did not answer in time" : why));
    }
}

WebSocketClient::~WebSocketClient() { close(); }

void WebSocketClient::send(std::string message) {
    if (!impl_->closed) socket_send(impl_->socket, message.data(), message.size());
}

std::vector<std::string> WebSocketClient::take() {
    std::vector<std::string> taken;
    for (int length = socket_nextLength(impl_->socket); length >= 0; length = socket_nextLength(impl_->socket)) {
        std::string message(static_cast<std::size_t>(length), '\0');
        socket_takeInto(impl_->socket, message.data());
        taken.push_back(std::move(message));
    }
    return taken;
}

bool WebSocketClient::waitFor(int64_t microseconds) {
    if (socket_nextLength(impl_->socket) >= 0) return true;
    if (!closedReason().empty()) return true;
    // A look without waiting gives nothing away: the transport asks so at
    // every slice of the game's waits.
    if (microseconds <= 0) return false;
    socket_wait(impl_->socket, static_cast<double>(std::max<int64_t>(microseconds, 0)) / 1000.0);
    return socket_nextLength(impl_->socket) >= 0 || !closedReason().empty();
}

std::string WebSocketClient::closedReason() const {
    char reason[600] = {};
    socket_closedReason(impl_->socket, reason, sizeof reason);
    return reason;
}

void WebSocketClient::close() {
    if (impl_->closed) return;
    impl_->closed = true;
    socket_close(impl_->socket);
}

}  // namespace volmark::network
