#!/usr/bin/env python3
"""Serves the browser build's site on 127.0.0.1 for playing and testing.

    python3 web/serve.py [FOLDER] [--port N]

FOLDER defaults to build-web; the port to 8080 (0 takes any free one). The
address is printed once the server listens. The module goes out as
application/wasm, which browsers need to compile it while it loads.
"""
import argparse
import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".svg": "image/svg+xml",
    }

    def end_headers(self):
        # Every reload gets the build just made.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass  # quiet: the address line is what the player needs


def main():
    parser = argparse.ArgumentParser(description="Serve the Volmark site on 127.0.0.1.")
    parser.add_argument("folder", nargs="?", default="build-web")
    parser.add_argument("--port", type=int, default=8080)
    arguments = parser.parse_args()
    handler = functools.partial(SiteHandler, directory=arguments.folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", arguments.port), handler)
    except OSError as error:
        print(f"serve.py: cannot listen on 127.0.0.1:{arguments.port}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"Volmark is served at http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C ends)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
