#!/usr/bin/python3
# A pyftpdlib server for the real-server tests: one user, one home, 127.0.0.1 only.
# Settings come from the environment so the password never shows in a process list.
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import BufferedIteratorProducer, DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


class DroppingDTPHandler(DTPHandler):
    """QF_FTP_DROP_EVERY=N: every Nth data connection is cut as its transfer starts, with 426."""
    every = 0
    count = 0

    def __init__(self, sock, cmd_channel):
        super().__init__(sock, cmd_channel)
        DroppingDTPHandler.count += 1
        self._qf_drop = DroppingDTPHandler.every and DroppingDTPHandler.count % DroppingDTPHandler.every == 0

    def close_when_done(self):
        if self._qf_drop:
            return self._qf_cut()
        return super().close_when_done()

    def enable_receiving(self, type, cmd):
        if self._qf_drop:
            return self._qf_cut()
        return super().enable_receiving(type, cmd)

    def _qf_cut(self):
        if not self._closed:
            self._resp = ("426 Data connection dropped for the test.", lambda *a: None)
            self.close()


class FaultHandler(FTPHandler):
    """QF_FTP_HOSTILE_FOLDER=NAME: MLSD of a folder of that name lists names that try to
    leave the client's target folder, beside the real entries."""
    hostile_folder = ""

    def ftp_MLSD(self, path):
        if not self.hostile_folder or os.path.basename(path.rstrip("/")) != self.hostile_folder:
            return super().ftp_MLSD(path)
        perms = self.authorizer.get_perms(self.username)
        lines = list(self.fs.format_mlsx(path, self.fs.listdir(path), perms, self._current_facts))
        for name in ["../escaped.txt", "/tmp/qf-absolute-escape.txt", "inner/sep.txt", "..", ".",
                     "back\\slash/../x"]:
            lines.append(("type=file;size=3;modify=20200101000000; %s\r\n" % name).encode())
        lines.append(b"type=dir;size=0;modify=20200101000000; ../../up\r\n")
        self.push_dtp_data(BufferedIteratorProducer(iter(lines)), isproducer=True, cmd="MLSD")
        return path


def main():
    env = os.environ
    authorizer = DummyAuthorizer()
    # e l r a d f m w M T: every read and write right, including SITE CHMOD and MFMT.
    authorizer.add_user(env["QF_FTP_USER"], env["QF_FTP_PASSWORD"], env["QF_FTP_HOME"],
                        perm="elradfmwMT")
    handler = FaultHandler
    handler.hostile_folder = env.get("QF_FTP_HOSTILE_FOLDER", "")
    DroppingDTPHandler.every = int(env.get("QF_FTP_DROP_EVERY", "0"))
    if DroppingDTPHandler.every:
        handler.dtp_handler = DroppingDTPHandler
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
