# Drives the server process over the bus and checks every answer.
import sys
import time
import sipc

def check(condition, what):
    if not condition:
        print("failed:", what, file=sys.stderr)
        sys.exit(1)

# The server is up once its property answers; the tests' hang guard (seconds, the first argument)
# only ends a run whose server never comes.
guard = time.monotonic() + float(sys.argv[1])
bus = sipc.Sipc("com.test.pyclient")
check(bus.name == "com.test.pyclient", "name")
while True:
    try:
        bus.getIntegerProperty("com.test.pyserver", "level")
        break
    except sipc.SipcError:
        if time.monotonic() > guard:
            break
        time.sleep(0.002)
check(bus.getIntegerProperty("com.test.pyserver", "level") == 3, "int get")
bus.setProperty("com.test.pyserver", "level", 42)
check(bus.getIntegerProperty(publisher="com.test.pyserver", name="level") == 42, "int set")
check(bus.getStringProperty("com.test.pyserver", "title") == "A Tale of Two Cities", "str get")
bus.setProperty("com.test.pyserver", "title", "Moby-Dick")
check(bus.getStringProperty("com.test.pyserver", "title") == "Moby-Dick", "str set")
try:
    bus.setProperty("com.test.pyserver", "readonly", "x")
    check(False, "read-only property was written")
except sipc.SipcError:
    pass
try:
    bus.getIntegerProperty("com.test.pyserver", "missing")
    check(False, "missing property")
except sipc.SipcError as e:
    check(str(e) == "no such property", "error text " + str(e))
check(bus.getHasharrayProperty("com.test.pyserver", "lookup") ==
      [{"count": 0}, {"kind": "empty"}], "hash array without request")
check(bus.getHasharrayProperty("com.test.pyserver", "lookup", value=[{"q": "a"}, {"q": "b"}]) ==
      [{"echo": "a", "n": 2}, {"echo": "b", "n": 2}], "hash array with request")
try:
    bus.setProperty("com.test.pyserver", "level", 1.5)
    check(False, "float set")
except TypeError as e:
    check(str(e) == "value is neither int nor string", str(e))
try:
    sipc.Sipc(5)
    check(False, "number as name")
except TypeError as e:
    check(str(e) == "argument is not a string", str(e))
try:
    bus.registerIntegerPropertyCallbacks("x")
    check(False, "no accessor")
except TypeError as e:
    check(str(e) == "needs at least one accessor method", str(e))
anonymous = sipc.Sipc()
check(anonymous.name is None, "anonymous name")
check(anonymous.getIntegerProperty("com.test.pyserver", "level") == 42, "anonymous get")
bus.sendEvent("mixed", (7, "x", 2.5))
bus.sendEvent("bare")
bus.sendEvent("quit")
