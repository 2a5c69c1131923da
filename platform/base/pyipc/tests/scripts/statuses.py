# Reads integer properties of a C service whose getters fail with chosen statuses, and checks
# the text of each SipcError: the module's table, and "unknown error" for every other status.
import sys
import sipc

expected = {
    1: "unknown error", 2: "internal error", 3: "no such source",
    4: "operation not supported", 5: "out of memory", 6: "subscription failed",
    7: "no such parameter", 8: "no such property", 9: "access not allowed",
    10: "buffer too small", 11: "invalid handle", 12: "invalid argument",
    13: "operation not allowed", 14: "parameter size exceeded", 15: "timed out",
    16: "service name too long", 17: "duplicate service name",
    18: "error initializing dbus", 19: "error Unsubscribe Failed",
    20: "error Duplicate Subscription",
    21: "unknown error", 81: "unknown error", 82: "unknown error", 83: "unknown error",
    999: "unknown error",
}
service = sys.argv[1]
bus = sipc.Sipc()
wrong = []
for status, text in expected.items():
    try:
        bus.getIntegerProperty(service, "s%d" % status)
        wrong.append((status, "no error"))
    except sipc.SipcError as e:
        if str(e) != text:
            wrong.append((status, str(e)))
if wrong:
    print("wrong texts:", wrong, file=sys.stderr)
    sys.exit(1)
