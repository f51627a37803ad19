# python3-serial's RFC 2217 client against velda-sim --rfc2217: the test starts velda-sim, runs
# this with its URL and checks what this prints and what velda-sim traced.
import sys

import serial

READ_LOCAL_BDA = 0x05


def frame(packet_type, opcode, payload=b""):
    header = bytes([packet_type, opcode, len(payload) & 0xFF, len(payload) >> 8])
    return b"\x02" + header + bytes([sum(header) & 0xFF]) + payload + b"\x03"


def read_frame(port):
    while True:
        start = port.read(1)
        if not start:
            return None
        if start == b"\x02":
            break
    header = port.read(5)
    if len(header) < 5:
        return None
    rest = port.read((header[2] | header[3] << 8) + 1)
    return header[0], header[1], rest[:-1]


def confirm_of(port, opcode):
    # The module's ready indication may come first; skip everything that is not the confirm.
    while True:
        got = read_frame(port)
        if got is None or (got[0] == 0x43 and got[1] == opcode):
            return got


port = serial.serial_for_url(sys.argv[1], baudrate=9600, timeout=5)
port.baudrate = 57600
port.write(frame(0x52, READ_LOCAL_BDA))
confirm = confirm_of(port, READ_LOCAL_BDA)
print("confirm", confirm[2].hex() if confirm else "none")
port.send_break(0.05)
port.write(frame(0x52, READ_LOCAL_BDA))
confirm = confirm_of(port, READ_LOCAL_BDA)
print("after-break", confirm[2].hex() if confirm else "none")
port.close()
