#!/usr/bin/env python3
"""The maker's web site for `tools/dev.sh demo-update`, on http://127.0.0.1:8765.

    tools/demo-site.py RELEASE_FOLDER

Answers the launcher's two reports (launcher/online/CheckIn.cpp, launcher/online/News.cpp): the news with
"" (nothing to say), the check-in with the address of the release's control file, which
makes the launcher look for an update. Serves the release's files under /release/.
Every request is logged to stderr, with the body of each report.
"""

import http.server
import sys

HOST, PORT = "127.0.0.1", 8765
CHECK_IN = "/index.php?option=com_ajax&format=json&group=ajax&plugin=UiHandle"
NEWS = "/index.php?option=com_ajax&format=json&group=ajax&plugin=NewsHandle"
RELEASE = "/release/"
ANSWERS = {
    CHECK_IN: f"http://{HOST}:{PORT}{RELEASE}update-rules.inf",
    NEWS: '""',
}


class Site(http.server.SimpleHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.log_message("report: %s", body.decode("utf-8", "replace"))
        answer = ANSWERS.get(self.path)
        if answer is None:
            self.send_error(404)
            return
        data = answer.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def send_head(self):
        # Only the release's files, never a listing of its folders.
        if not self.path.startswith(RELEASE) or self.path.endswith("/"):
            self.send_error(404)
            return None
        self.path = self.path[len(RELEASE) - 1:]
        return super().send_head()


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} RELEASE_FOLDER")
    release_folder = sys.argv[1]

    def handler(*args):
        return Site(*args, directory=release_folder)

    with http.server.ThreadingHTTPServer((HOST, PORT), handler) as server:
        print(f"demo site: http://{HOST}:{PORT}, the release from {release_folder}", file=sys.stderr)
        server.serve_forever()


if __name__ == "__main__":
    main()
