#!/usr/bin/env python3
"""A stand-in for the download-manager service, for tests of the running game.

It waits until the game listens for the heartbeat (the game's UDP port on 127.0.0.1 is taken),
so that the game has found no control server first, then opens its control server on 127.0.0.1
and sends the heartbeat datagram ("QMDMALIVE" and a zero byte) to that port until the game
connects, records what the game sends
(one line per event in the record file), answers Configure with Ready, and ends when the game
closes the connection (or when its time-out passes, so that it never outlives a test).

Frames on the control connection: a little-endian uint32 payload length, then the payload, whose
first byte is the message id. A text is an int32 byte count followed by UTF-16LE code units.

    qmdm_standin.py --tcp PORT --udp PORT --record FILE [--timeout SECONDS]

Record lines: "listening <tcp>", "heartbeat sent", "connected", "configure <folder>",
"message <id> <payload hex>", "closed".
"""
import argparse
import socket
import socketserver
import struct
import threading
import time

HEARTBEAT = b"QMDMALIVE\x00"
CONFIGURE = 12
READY = 11


class Recorder:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, line):
        with self.lock:
            with open(self.path, "a", encoding="utf-8") as record:
                record.write(line + "\n")


def read_exactly(stream, count):
    data = b""
    while len(data) < count:
        chunk = stream.recv(count - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def frame(payload):
    return struct.pack("<I", len(payload)) + payload


def decode_text(payload, at):
    (count,) = struct.unpack_from("<i", payload, at)
    raw = payload[at + 4:at + 4 + count]
    return raw[: len(raw) // 2 * 2].decode("utf-16-le", errors="replace")


def game_listens(port):
    """Whether a socket is bound to 127.0.0.1:port for datagrams, read from the system's table so
    that the probe never holds the port the game is about to bind."""
    wanted = "0100007F:%04X" % port
    try:
        with open("/proc/net/udp", encoding="ascii") as table:
            next(table)
            return any(line.split()[1] == wanted for line in table if len(line.split()) > 1)
    except OSError:
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tcp", type=int, required=True)
    parser.add_argument("--udp", type=int, required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()
    recorder = Recorder(args.record)
    connected = threading.Event()
    finished = threading.Event()

    class Control(socketserver.BaseRequestHandler):
        def handle(self):
            connected.set()
            recorder.write("connected")
            self.request.settimeout(args.timeout)
            try:
                while True:
                    head = read_exactly(self.request, 4)
                    if head is None:
                        break
                    (length,) = struct.unpack("<I", head)
                    payload = read_exactly(self.request, length) if length else b""
                    if payload is None:
                        break
                    if payload and payload[0] == CONFIGURE:
                        recorder.write("configure " + decode_text(payload, 1))
                        self.request.sendall(frame(bytes([READY])))
                    elif payload:
                        recorder.write("message %d %s" % (payload[0], payload[1:].hex()))
            except OSError:
                pass
            recorder.write("closed")
            finished.set()

    class Server(socketserver.TCPServer):
        allow_reuse_address = True

    deadline = time.monotonic() + args.timeout
    while time.monotonic() < deadline and not game_listens(args.udp):
        time.sleep(0.05)
    server = Server(("127.0.0.1", args.tcp), Control)
    recorder.write("listening %d" % args.tcp)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    heart = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    first = True
    while not connected.is_set() and time.monotonic() < deadline:
        heart.sendto(HEARTBEAT, ("127.0.0.1", args.udp))
        if first:
            recorder.write("heartbeat sent")
            first = False
        connected.wait(0.2)
    heart.close()
    finished.wait(max(0.0, deadline - time.monotonic()))
    server.shutdown()
    server.server_close()


if __name__ == "__main__":
    main()
