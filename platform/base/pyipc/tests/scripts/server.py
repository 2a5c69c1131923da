# A service with integer, string and hash-array properties that follows one client's events.
import sys
import threading
import sipc

done = threading.Event()
state = {"level": 3, "title": "A Tale of Two Cities"}
seen = []

def get_level(name):
    return state["level"]

def set_level(name, value):
    state["level"] = value

def get_title(name):
    return state["title"]

def set_title(name, value):
    state["title"] = value

def lookup(name, request):
    if request is None:
        return [{"count": 0}, {}, {"kind": "empty"}]
    return [{"echo": d.get("q", ""), "n": len(request)} for d in request]

def on_event(source, event, params):
    seen.append((source, event, params))
    if event == "quit":
        done.set()

bus = sipc.Sipc("com.test.pyserver")
# Subscribed before the first property answers: the client starts once "level" does.
bus.subscribe("com.test.pyclient", "*", on_event)
bus.registerIntegerPropertyCallbacks("level", get_level, set_level)
bus.registerStringPropertyCallbacks("title", getMethod=get_title, setMethod=set_title)
bus.registerStringPropertyCallbacks("readonly", getMethod=get_title)
bus.registerHasharrayPropertyCallback("lookup", lookup)
bus.sendEvent("ready")
print("ready", flush=True)
# The client's last event ends the run; the tests' hang guard (seconds, the first argument) only
# ends one whose client never sends it.
if not done.wait(float(sys.argv[1])):
    sys.exit(2)
expected = [("com.test.pyclient", "mixed", [7, "x"]),
            ("com.test.pyclient", "bare", None),
            ("com.test.pyclient", "quit", None)]
if seen != expected:
    print("events:", seen, file=sys.stderr)
    sys.exit(3)
if state["level"] != 42 or state["title"] != "Moby-Dick":
    print("state:", state, file=sys.stderr)
    sys.exit(4)
