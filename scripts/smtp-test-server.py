#!/usr/bin/python3
"""SMTP server on loopback for the e-mail tests (run by scripts/test-servers.sh).

One port requires STARTTLS, a second one (optional) speaks TLS from the first byte; both require
AUTH (PLAIN or LOGIN) with the user and password given, and only after TLS. Every accepted message
is stored byte for byte as received in a Maildir (tmp/ then renamed into new/), preceded by two
lines the tests use: "Return-Path: <sender>" and "X-VZ-Rcpt-To: <rcpt>, <rcpt>".
Recipients in the domain "recusado.invalid" are refused with 550.

The password is read from the environment variable VZ_SMTP_PASSWORD (not from the command line).
Stops on SIGTERM or SIGINT.
"""
import argparse
import os
import signal
import socket
import ssl
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

REFUSED_DOMAIN = "recusado.invalid"


class MaildirHandler:
    def __init__(self, maildir):
        self.maildir = maildir
        self.counter = 0
        self.lock = threading.Lock()
        for sub in ("tmp", "new", "cur"):
            os.makedirs(os.path.join(maildir, sub), exist_ok=True)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().rsplit("@", 1)[-1] == REFUSED_DOMAIN:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.counter += 1
            name = "%d.%d_%d.%s" % (time.time(), os.getpid(), self.counter, socket.gethostname())
        head = ("Return-Path: <%s>\r\nX-VZ-Rcpt-To: %s\r\n"
                % (envelope.mail_from, ", ".join(envelope.rcpt_tos))).encode("utf-8")
        tmp = os.path.join(self.maildir, "tmp", name)
        with open(tmp, "wb") as f:
            f.write(head)
            f.write(envelope.original_content)
            f.flush()
            os.fsync(f.fileno())
        os.rename(tmp, os.path.join(self.maildir, "new", name))
        return "250 Message accepted for delivery"


class Authenticator:
    def __init__(self, user, password):
        self.user = user.encode("utf-8")
        self.password = password.encode("utf-8")

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == self.user and auth_data.password == self.password)
        return AuthResult(success=ok, handled=False)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, required=True, help="STARTTLS port")
    ap.add_argument("--tls-port", type=int, default=0, help="implicit TLS port (0: none)")
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--maildir", required=True)
    args = ap.parse_args()
    password = os.environ.get("VZ_SMTP_PASSWORD", "")
    if not password:
        ap.error("VZ_SMTP_PASSWORD is not set")

    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(args.cert, args.key)
    handler = MaildirHandler(args.maildir)
    auth = Authenticator(args.user, password)
    common = dict(authenticator=auth, auth_required=True, hostname=args.host, ident="VZ test SMTP")

    controllers = [Controller(handler, port=args.port, tls_context=ctx, require_starttls=True,
                              auth_require_tls=True, **common)]
    if args.tls_port:
        # aiosmtpd does not know that this socket is TLS from the start: the whole session is
        # encrypted, so AUTH is offered at once.
        controllers.append(Controller(handler, port=args.tls_port, ssl_context=ctx,
                                      auth_require_tls=False, **common))
    for c in controllers:
        c.start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    while not stop.wait(1.0):
        pass
    for c in controllers:
        c.stop()


if __name__ == "__main__":
    main()
