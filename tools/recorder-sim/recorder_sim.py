#!/usr/bin/env python3
"""Stand-in recorder: the small HTTP/1.1 web server of a digital video
recorder, as the launcher talks to it, for tests, demos and benchmarks.

It listens on 127.0.0.1 only and serves
  /manifest.xml     built from a folder of module files (Name, Size, Entry,
                    Version, MD5) plus a Kavrilone entry with a settable Version;
  /<module file>    the files of that folder;
  /dvr/brief.xml    the recorder's name, Base64 of its UTF-16LE text;
with Basic authentication for everything but the brief: a refused login is
answered 401 with a "Retry" field counting down the attempts left, and after
the last one the address is locked.

The manifest lists every file of the module folder under <Robot Platform=
"Win32">, sorted by name, the first with Entry (--module-entry), all with
Version (--module-version), Size and MD5 computed from the bytes. An optional
manifest.json in that folder changes this: {"order": [names first],
"files": {"name": {"Entry": 2, "Version": "2.0", "MD5": "...", ...}}}
(attributes given there replace the computed ones, so a manifest can lie).

Fault modes are chosen per path (--fault PATH=MODE):
  404 400 401 301   that status (401 without a Retry field; 301 with a
                    Location naming https and --https-port)
  chunked           chunked body, chunks over 4096 bytes, chunk extensions
  chunked-length    both Content-Length and chunked coding (body chunked)
  lower-case        header names and values in lower case
  head-cut          part of the answer head, then the connection is closed
  body-cut          the head and half of the body, then closed
  trickle           the whole answer one byte per --trickle-interval seconds
  silent            the request is read and never answered
  close             the request is read and the connection closed unanswered

Lifetime: the port is written to --port-file once the server listens; the
server stops on the control request "/.control/<token>/stop", when its parent
process goes away, when a watch connection ends, when --watch-within seconds
pass without one, or after --lifetime seconds, whichever comes first, and
removes the port file. A program that starts the server where the parent
cannot be seen (a Windows process under Wine, whose Linux children are
re-parented at once) holds a watch connection open: when that program ends,
however it ends, its socket closes and the server stops. Control requests
(only with the --token given):
  /.control/<token>/stop
  /.control/<token>/watch              answered at once; the server stops when
                                       this connection closes
  /.control/<token>/answer?path=P[&hold=1]  body: raw answer bytes for P (empty:
                                       remove); hold=1 keeps the connection open after them
  /.control/<token>/fault?path=P&mode=M (no mode: remove)
  /.control/<token>/last-request?path=P the raw head of the last request for P
  /.control/<token>/count?path=P       how many requests for P arrived
  /.control/<token>/reset              forgets logins, locks, answers and requests

Options may also come from a JSON file (--config); command-line options win.
Standard library only.
"""
import argparse
import base64
import hashlib
import itertools
import json
import os
import socket
import socketserver
import sys
import threading
import time
import urllib.parse
from xml.sax.saxutils import quoteattr

HEAD_LIMIT = 64 * 1024
SEND_PIECE = 1 << 20
# Chunk sizes of the chunked coding, in turn: one over the reader's 4096-byte
# pieces, larger ones, and a one-byte chunk to exercise size-line handling.
CHUNK_SIZES = (4097, 16384, 1, 65536, 10000)
REASONS = {200: "OK", 301: "Moved Permanently", 400: "Bad Request", 401: "Unauthorized",
           403: "Forbidden", 404: "Not Found"}
MODES = ("404", "400", "401", "301", "chunked", "chunked-length", "lower-case", "head-cut",
         "body-cut", "trickle", "silent", "close")


class Settings:
    def __init__(self):
        self.users = {}
        self.retries = 5
        self.retry_field = True
        self.lock_seconds = 1800
        self.modules = None
        self.module_version = "1.0.0.0"
        self.module_entry = 1
        self.kavrilone_version = None
        self.name = "Stand-in recorder"
        self.faults = {}
        self.https_port = 443
        self.trickle_interval = 1.0


class Recorder:
    """The recorder's state: logins, locks, per-path answers and a log of
    requests. Connection threads share it under one lock."""

    def __init__(self, settings, token):
        self.settings = settings
        self.token = token
        self.guard = threading.Lock()
        self.faults = dict(settings.faults)
        self.answers = {}
        self.attempts_left = {}
        self.locked_until = {}
        self.requests = {}
        self.digests = {}
        self.stopping = threading.Event()
        self.watched = threading.Event()

    # Module folder and manifest -------------------------------------------

    def module_files(self):
        """(name, path, metadata) of every served module file, in manifest order."""
        folder = self.settings.modules
        if not folder or not os.path.isdir(folder):
            return []
        overrides = {}
        meta_path = os.path.join(folder, "manifest.json")
        if os.path.isfile(meta_path):
            with open(meta_path, encoding="utf-8") as meta:
                overrides = json.load(meta)
        names = sorted(n for n in os.listdir(folder)
                       if n != "manifest.json" and os.path.isfile(os.path.join(folder, n)))
        order = overrides.get("order")
        if order:
            names = [n for n in order if n in names] + [n for n in names if n not in order]
        files = []
        for index, name in enumerate(names):
            meta = {"Entry": self.settings.module_entry} if index == 0 else {}
            meta["Version"] = self.settings.module_version
            meta.update(overrides.get("files", {}).get(name, {}))
            files.append((name, os.path.join(folder, name), meta))
        return files

    def digest(self, path):
        stat = os.stat(path)
        key = (path, stat.st_size, stat.st_mtime_ns)
        with self.guard:
            known = self.digests.get(key)
        if known:
            return known
        md5 = hashlib.md5()
        with open(path, "rb") as data:
            for piece in iter(lambda: data.read(SEND_PIECE), b""):
                md5.update(piece)
        with self.guard:
            self.digests[key] = md5.hexdigest()
        return self.digests[key]

    def manifest(self):
        lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Manifest>", '  <Robot Platform="Win32">']
        for name, path, meta in self.module_files():
            attributes = {"Name": name, "Size": str(os.path.getsize(path))}
            attributes.update((key, str(value)) for key, value in meta.items() if key != "MD5")
            attributes["MD5"] = str(meta.get("MD5", self.digest(path)))
            lines.append("    <File" + "".join(" %s=%s" % (k, quoteattr(v)) for k, v in attributes.items())
                         + "/>")
        lines.append("  </Robot>")
        if self.settings.kavrilone_version:
            lines.append('  <Kavrilone Platform="Win32">')
            lines.append('    <File Name="Kavrilone.exe" Version=%s/>' % quoteattr(self.settings.kavrilone_version))
            lines.append("  </Kavrilone>")
        lines.append("</Manifest>")
        return ("\r\n".join(lines) + "\r\n").encode("utf-8")

    def brief(self):
        name = base64.b64encode(self.settings.name.encode("utf-16-le")).decode("ascii")
        return ('<?xml version="1.0" encoding="UTF-8"?>\r\n<DVR><Brief><Host Name="%s"/></Brief></DVR>\r\n'
                % name).encode("utf-8")

    # Logins ---------------------------------------------------------------

    def check_login(self, client, authorization):
        """None when the login is accepted, else the attempts left (0: locked)."""
        now = time.monotonic()
        with self.guard:
            if self.locked_until.get(client, 0) > now:
                return 0
            left = self.attempts_left.get(client, self.settings.retries)
            user = password = None
            if authorization and authorization[:6].lower() == "basic ":
                try:
                    decoded = base64.b64decode(authorization[6:].strip(), validate=True).decode("latin-1")
                    user, _, password = decoded.partition(":")
                except ValueError:
                    pass
            if user is not None and user in self.settings.users and self.settings.users[user] == password:
                self.attempts_left.pop(client, None)
                return None
            if authorization is None:
                return left
            left = max(left - 1, 0)
            self.attempts_left[client] = left
            if left == 0:
                self.locked_until[client] = now + self.settings.lock_seconds
                self.attempts_left.pop(client, None)
            return left

    def record(self, path, head):
        with self.guard:
            self.requests.setdefault(path, []).append(head)

    def reset(self):
        with self.guard:
            self.attempts_left.clear()
            self.locked_until.clear()
            self.answers.clear()
            self.requests.clear()
            self.faults = dict(self.settings.faults)


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        if len(data) > HEAD_LIMIT:
            return None, b""
        piece = conn.recv(4096)
        if not piece:
            return None, b""
        data += piece
    end = data.index(b"\r\n\r\n") + 4
    return data[:end], data[end:]


def header_lines(status, fields, lower=False):
    lines = ["HTTP/1.1 %d %s" % (status, REASONS.get(status, "Status"))]
    for name, value in fields:
        lines.append(("%s: %s" % (name, value)).lower() if lower else "%s: %s" % (name, value))
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")


class Connection(socketserver.BaseRequestHandler):
    def handle(self):
        recorder = self.server.recorder
        conn = self.request
        conn.settimeout(60)
        try:
            head, rest = read_head(conn)
            if head is None:
                return
            request_line = head.split(b"\r\n", 1)[0].decode("latin-1")
            parts = request_line.split(" ")
            if len(parts) != 3:
                conn.sendall(header_lines(400, [("Content-Length", "0"), ("Connection", "close")]))
                return
            target = parts[1]
            fields = {}
            for line in head.decode("latin-1").split("\r\n")[1:]:
                name, sep, value = line.partition(":")
                if sep:
                    fields[name.strip().lower()] = value.strip()
            path, _, query = target.partition("?")
            control = "/.control/%s/" % recorder.token
            if recorder.token and path.startswith(control):
                self.control(path[len(control):], urllib.parse.parse_qs(query), fields, rest)
                return
            recorder.record(path, head)
            self.answer(path, fields)
        except OSError:
            pass

    def control(self, command, query, fields, rest):
        recorder = self.server.recorder
        conn = self.request
        length = int(fields.get("content-length", "0") or "0")
        body = rest
        while len(body) < length:
            piece = conn.recv(min(SEND_PIECE, length - len(body)))
            if not piece:
                break
            body += piece
        path = query.get("path", [""])[0]
        reply = b""
        status = 200
        if command == "stop":
            recorder.stopping.set()
        elif command == "watch":
            recorder.watched.set()
            conn.sendall(header_lines(200, [("Content-Length", "0")]))
            conn.settimeout(0.5)
            while not recorder.stopping.is_set():
                try:
                    if not conn.recv(4096):
                        break
                except socket.timeout:
                    continue
                except OSError:
                    break
            recorder.stopping.set()
            return
        elif command == "answer":
            with recorder.guard:
                if body:
                    recorder.answers[path] = (body, query.get("hold", ["0"])[0] == "1")
                else:
                    recorder.answers.pop(path, None)
        elif command == "fault":
            mode = query.get("mode", [""])[0]
            if mode and mode not in MODES:
                status = 400
            else:
                with recorder.guard:
                    if mode:
                        recorder.faults[path] = mode
                    else:
                        recorder.faults.pop(path, None)
        elif command == "last-request":
            with recorder.guard:
                heads = recorder.requests.get(path, [])
                reply = heads[-1] if heads else b""
        elif command == "count":
            with recorder.guard:
                reply = str(len(recorder.requests.get(path, []))).encode("ascii")
        elif command == "reset":
            recorder.reset()
        else:
            status = 404
        conn.sendall(header_lines(status, [("Content-Length", str(len(reply))), ("Connection", "close")]) + reply)

    def answer(self, path, fields):
        recorder = self.server.recorder
        settings = recorder.settings
        conn = self.request
        with recorder.guard:
            raw = recorder.answers.get(path)
            mode = recorder.faults.get(path)
        if raw is not None:
            conn.sendall(raw[0])
            if raw[1]:
                self.hold_open()
            return
        if mode == "silent":
            self.hold_open()
            return
        if mode == "close":
            return
        if mode == "head-cut":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Len")
            return
        if mode in ("404", "400", "401"):
            status = int(mode)
            body = ("<html><body>%d %s</body></html>\r\n" % (status, REASONS[status])).encode("ascii")
            self.send(header_lines(status, [("Content-Type", "text/html"), ("Content-Length", str(len(body))),
                                            ("Connection", "close")]) + body, mode)
            return
        if mode == "301":
            location = "https://127.0.0.1:%d%s" % (settings.https_port, path)
            self.send(header_lines(301, [("Location", location), ("Content-Length", "0"),
                                         ("Connection", "close")]), mode)
            return

        if path == "/dvr/brief.xml":
            self.send_body(recorder.brief(), "text/xml", mode)
            return
        modules = {name: (file_path, meta) for name, file_path, meta in recorder.module_files()}
        if path == "/manifest.xml" or path[1:] in modules:
            left = recorder.check_login(self.client_address[0], fields.get("authorization"))
            if left is not None:
                extra = [("Retry", str(left))] if settings.retry_field else []
                body = b"<html><body>401 Unauthorized</body></html>\r\n"
                self.send(header_lines(401, [("WWW-Authenticate", 'Basic realm="DVR"')] + extra
                                       + [("Content-Length", str(len(body))), ("Connection", "close")]) + body,
                          mode)
                return
            if path == "/manifest.xml":
                self.send_body(recorder.manifest(), "text/xml", mode)
            else:
                self.send_file(modules[path[1:]][0], mode)
            return
        body = b"<html><body>404 Not Found</body></html>\r\n"
        self.send(header_lines(404, [("Content-Type", "text/html"), ("Content-Length", str(len(body))),
                                     ("Connection", "close")]) + body, mode)

    def hold_open(self):
        """Reads and drops whatever comes until the client closes or the server stops."""
        conn = self.request
        conn.settimeout(0.2)
        while not self.server.recorder.stopping.is_set():
            try:
                if not conn.recv(4096):
                    return
            except socket.timeout:
                continue

    def send(self, data, mode):
        if mode == "trickle":
            interval = self.server.recorder.settings.trickle_interval
            for index in range(len(data)):
                if self.server.recorder.stopping.wait(interval):
                    return
                self.request.sendall(data[index:index + 1])
            return
        self.request.sendall(data)

    def send_body(self, body, content_type, mode):
        self.send_pieces(len(body), content_type, mode, lambda size: body_reader(body, size))

    def send_file(self, path, mode):
        def reader(size):
            with open(path, "rb") as data:
                yield from iter(lambda: data.read(size), b"")
        self.send_pieces(os.path.getsize(path), "application/octet-stream", mode, reader)

    def send_pieces(self, length, content_type, mode, reader):
        conn = self.request
        lower = mode == "lower-case"
        if mode in ("chunked", "chunked-length"):
            fields = [("Content-Type", content_type), ("Transfer-Encoding", "chunked"), ("Connection", "close")]
            if mode == "chunked-length":
                fields.insert(1, ("Content-Length", str(length)))
            conn.sendall(header_lines(200, fields))
            sizes = itertools.cycle(CHUNK_SIZES)
            size = next(sizes)
            pending = b""
            for piece in reader(SEND_PIECE):
                data = memoryview(pending + piece if pending else piece)
                offset = 0
                while len(data) - offset >= size:
                    self.send_chunk(data[offset:offset + size])
                    offset += size
                    size = next(sizes)
                pending = bytes(data[offset:])
            if pending:
                self.send_chunk(pending)
            conn.sendall(b"0;last=1\r\nX-Trailer: done\r\n\r\n")
            return
        fields = [("Content-Type", content_type), ("Content-Length", str(length)), ("Connection", "close")]
        if mode == "body-cut":
            conn.sendall(header_lines(200, fields))
            budget = length // 2
            for piece in reader(SEND_PIECE):
                if budget <= 0:
                    break
                conn.sendall(piece[:budget])
                budget -= len(piece)
            return
        if mode == "trickle":
            self.send(header_lines(200, fields) + b"".join(reader(SEND_PIECE)), mode)
            return
        conn.sendall(header_lines(200, fields, lower))
        for piece in reader(SEND_PIECE):
            conn.sendall(piece)

    def send_chunk(self, chunk):
        # Every other chunk carries an extension after ";".
        self.chunks_sent = getattr(self, "chunks_sent", 0) + 1
        extension = ";piece=%d" % self.chunks_sent if self.chunks_sent % 2 else ""
        self.request.sendall(b"%x%s\r\n" % (len(chunk), extension.encode("ascii")) + chunk + b"\r\n")


def body_reader(body, size):
    for offset in range(0, len(body), size):
        yield body[offset:offset + size]


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = False
    request_queue_size = 64


def parse_settings(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--config", help="JSON file with any of the options below (dash or camel-case keys)")
    parser.add_argument("--port", type=int, help="port on 127.0.0.1 (default: a free one)")
    parser.add_argument("--port-file", help="written with the port once the server listens")
    parser.add_argument("--token", help="control token; control requests are refused without it")
    parser.add_argument("--lifetime", type=float, help="stop after this many seconds (default 900)")
    parser.add_argument("--user", action="append", help="NAME:PASSWORD, repeatable (\":\" is an empty user)")
    parser.add_argument("--retries", type=int, help="attempts before the address is locked (default 5)")
    parser.add_argument("--no-retry-field", action="store_true", default=None, help="401 without a Retry field")
    parser.add_argument("--lock-seconds", type=float, help="length of a lock (default 1800)")
    parser.add_argument("--modules", help="folder of module files served and listed in the manifest")
    parser.add_argument("--module-version", help="Version of every module file (default 1.0.0.0)")
    parser.add_argument("--module-entry", type=int, help="Entry of the first module file (default 1)")
    parser.add_argument("--kavrilone-version", help="Version of the Kavrilone entry (no entry when absent)")
    parser.add_argument("--name", help="the recorder's name in /dvr/brief.xml")
    parser.add_argument("--fault", action="append", help="PATH=MODE, repeatable; modes: " + " ".join(MODES))
    parser.add_argument("--https-port", type=int, help="port named by a 301's Location (default 443)")
    parser.add_argument("--trickle-interval", type=float, help="seconds between bytes in trickle mode (default 1)")
    parser.add_argument("--no-parent-watch", action="store_true", help="keep running when the parent goes away")
    parser.add_argument("--watch-within", type=float,
                        help="stop unless a watch connection arrives within this many seconds")
    args = parser.parse_args(argv)

    merged = {}
    if args.config:
        with open(args.config, encoding="utf-8") as config:
            for key, value in json.load(config).items():
                merged[key.replace("-", "_") if "-" in key else
                       "".join("_" + c.lower() if c.isupper() else c for c in key)] = value
    for key, value in vars(args).items():
        if value is not None:
            merged[key] = value

    settings = Settings()
    users = merged.get("user") or merged.get("users") or []
    if isinstance(users, dict):
        settings.users = {str(k): str(v) for k, v in users.items()}
    else:
        for entry in users:
            name, _, password = entry.partition(":")
            settings.users[name] = password
    faults = merged.get("fault") or merged.get("faults") or []
    if isinstance(faults, dict):
        faults = ["%s=%s" % item for item in faults.items()]
    for entry in faults:
        path, _, mode = entry.partition("=")
        if mode not in MODES:
            parser.error("unknown fault mode %r (known: %s)" % (mode, " ".join(MODES)))
        settings.faults[path] = mode
    for key in ("retries", "lock_seconds", "modules", "module_version", "module_entry", "kavrilone_version",
                "name", "https_port", "trickle_interval"):
        if key in merged:
            setattr(settings, key, merged[key])
    if merged.get("no_retry_field"):
        settings.retry_field = False
    return settings, merged


def watch(server, recorder, lifetime, parent_watch, watch_within):
    parent = os.getppid()
    start = time.monotonic()
    while not recorder.stopping.wait(0.2):
        now = time.monotonic()
        if now > start + lifetime:
            break
        if parent_watch and os.getppid() != parent:
            break
        if watch_within is not None and not recorder.watched.is_set() and now > start + watch_within:
            break
    recorder.stopping.set()
    server.shutdown()


def main(argv):
    settings, merged = parse_settings(argv)
    recorder = Recorder(settings, merged.get("token"))
    server = Server(("127.0.0.1", int(merged.get("port", 0))), Connection)
    server.recorder = recorder
    port = server.server_address[1]
    port_file = merged.get("port_file")
    if port_file:
        temporary = port_file + ".tmp"
        with open(temporary, "w", encoding="ascii") as out:
            out.write("%d\n" % port)
        os.replace(temporary, port_file)
    else:
        print("listening on 127.0.0.1:%d" % port, flush=True)
    watcher = threading.Thread(target=watch, daemon=True,
                               args=(server, recorder, float(merged.get("lifetime", 900)),
                                     not merged.get("no_parent_watch"), merged.get("watch_within")))
    watcher.start()
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
        if port_file:
            try:
                os.remove(port_file)
            except OSError:
                pass
    # Connection threads still trickling or holding a silent answer end with
    # the process.
    sys.stdout.flush()
    os._exit(0)


if __name__ == "__main__":
    main(sys.argv[1:])
