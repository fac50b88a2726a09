#!/usr/bin/python3
# A pyftpdlib server for the real-server tests: one user, one home, 127.0.0.1 only.
# Settings come from the environment so the password never shows in a process list.
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    env = os.environ
    authorizer = DummyAuthorizer()
    # e l r a d f m w M T: every read and write right, including SITE CHMOD and MFMT.
    authorizer.add_user(env["QF_FTP_USER"], env["QF_FTP_PASSWORD"], env["QF_FTP_HOME"],
                        perm="elradfmwMT")
    handler = FTPHandler
    if env.get("QF_FTP_TLS_CERT"):
        # FTP over TLS (python3-openssl), required for logins and data.
        from pyftpdlib.handlers import TLS_FTPHandler
        handler = TLS_FTPHandler
        handler.certfile = env["QF_FTP_TLS_CERT"]
        handler.keyfile = env.get("QF_FTP_TLS_KEY") or None
        handler.tls_control_required = True
        handler.tls_data_required = True
    handler.authorizer = authorizer
    handler.passive_ports = range(int(env["QF_FTP_PASV_MIN"]), int(env["QF_FTP_PASV_MAX"]) + 1)
    handler.permit_foreign_addresses = False
    # Failed logins answer at once; the default waits three seconds.
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", int(env["QF_FTP_PORT"])), handler)
    server.max_cons = 256
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
