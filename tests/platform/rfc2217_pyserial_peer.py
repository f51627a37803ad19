# python3-serial's RFC 2217 client against the server core: the test starts the server, runs this
# with its URL and checks both what this prints and what the server saw.
import sys

import serial

# poll_modem: the client asks for the modem lines when it reads them, instead of trusting only the
# notifications the server sent on its own (which it takes as stale after a while).
url = sys.argv[1] + "?poll_modem"
port = serial.serial_for_url(url, baudrate=9600, timeout=5)
port.baudrate = 57600
payload = bytes(range(256)) + b"\xff\xff\x00\xff"
port.write(payload)
echo = port.read(len(payload))
print("echo", "ok" if echo == payload else "bad " + echo.hex())
print("cts", port.cts, "dsr", port.dsr)
port.send_break(0.05)
# The byte after the break proves the break commands were taken before it.
port.write(b"\x7e")
print("after-break", port.read(1).hex())
port.close()
