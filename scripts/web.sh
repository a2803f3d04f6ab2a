#!/usr/bin/env bash
# Builds pathwick as a static web page with Debian's emscripten and serves it
# on 127.0.0.1 at a free port, beside the marker library's example page;
# prints both addresses. Ctrl-C stops the server. The viewer's page is one
# file, build-web/pathwick.html, which can be put on any static web server as
# it is, or opened from the file system; the example page imports a module,
# which a browser does only over HTTP.
set -euo pipefail
# shellcheck source=setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
Need cmake make emscripten nodejs python3
# npm packs the marker library for JavaScript; Debian has it apart from nodejs.
command -v npm >/dev/null || Need npm
Build web "about 10 s on 2 cores"
cd "$Root/build-web"
exec python3 -c '
import http.server, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
address = f"http://127.0.0.1:{server.server_address[1]}"
print(f"{address}/pathwick.html    the viewer", flush=True)
print(f"{address}/indicators.html  the example page of the marker library", flush=True)
print("Ctrl-C stops the server", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
'
