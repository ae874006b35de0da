#!/usr/bin/python3
"""Parses one stored message with Python's email package and prints it as JSON (for the tests).

Usage: read_mail.py FILE  (a Maildir file: the two lines "Return-Path" and "X-VZ-Rcpt-To" the test
server writes come first) or read_mail.py - (the raw message on stdin).
"""
import base64
import email
import email.policy
import json
import sys


def main():
    raw = sys.stdin.buffer.read() if sys.argv[1] == "-" else open(sys.argv[1], "rb").read()
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    out = {
        "headers": [k for k in msg.keys()],
        "subject": str(msg["Subject"]) if msg["Subject"] is not None else None,
        "from": [a.addr_spec for a in msg["From"].addresses] if msg["From"] else [],
        "from_name": [a.display_name for a in msg["From"].addresses] if msg["From"] else [],
        "to": [a.addr_spec for a in msg["To"].addresses] if msg["To"] else [],
        "cc": [a.addr_spec for a in msg["Cc"].addresses] if msg["Cc"] else [],
        "message_id": str(msg["Message-ID"] or ""),
        "return_path": str(msg["Return-Path"] or ""),
        "rcpt_to": [r.strip() for r in str(msg["X-VZ-Rcpt-To"] or "").split(",") if r.strip()],
        "content_type": msg.get_content_type(),
        "defects": [type(d).__name__ for d in msg.defects],
        "max_line": max((len(l) for l in raw.split(b"\r\n")), default=0),
        "bare_lf": raw.replace(b"\r\n", b"").count(b"\n"),
        "attachments": [],
    }
    body = msg.get_body(preferencelist=("plain",))
    out["body"] = body.get_content().replace("\r\n", "\n") if body is not None else None
    out["charset"] = body.get_content_charset() if body is not None else None
    for part in msg.walk():
        out["defects"] += [type(d).__name__ for d in part.defects]
        if part.get_content_disposition() == "attachment":
            out["attachments"].append({
                "filename": part.get_filename(),
                "content_type": part.get_content_type(),
                "data": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
            })
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
