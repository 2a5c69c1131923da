// Python module "sipc": the messaging bus for Python programs. Messaging calls run without the
// interpreter lock; callbacks from the messaging thread take it.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <sipc.h>
#include <string.h>
#include <structmember.h>

#include <vector>

namespace {

PyObject* g_error = nullptr;

struct SipcObject {
    PyObject_HEAD SipcHandleStruct* handle;
    PyObject* name;
};

// The module's own texts of the bus statuses; any status outside the table is "unknown error",
// whatever text the bus library has for it.
const char* statusText(SipcStatus status) {
    static const char* const kTexts[] = {"unknown error",
                                         "unknown error",
                                         "internal error",
                                         "no such source",
                                         "operation not supported",
                                         "out of memory",
                                         "subscription failed",
                                         "no such parameter",
                                         "no such property",
                                         "access not allowed",
                                         "buffer too small",
                                         "invalid handle",
                                         "invalid argument",
                                         "operation not allowed",
                                         "parameter size exceeded",
                                         "timed out",
                                         "service name too long",
                                         "duplicate service name",
                                         "error initializing dbus",
                                         "error Unsubscribe Failed",
                                         "error Duplicate Subscription"};
    return status < sizeof kTexts / sizeof kTexts[0] ? kTexts[status] : "unknown error";
}

PyObject* raise(SipcStatus status) {
    PyErr_SetString(g_error, statusText(status));
    return nullptr;
}

PyObject* noneOr(SipcStatus status) {
    if (status != sipcErrNone) return raise(status);
    Py_RETURN_NONE;
}

// --- hash arrays and Python lists of dictionaries -------------------------------------------

PyObject* arrayToList(SipcHasharrayHandleStruct* array, SipcStatus* status) {
    *status = sipcErrNone;
    PyObject* list = PyList_New(0);
    int hashes = SipcHasharrayGetHashCount(array);
    for (int i = 0; list && i < hashes; ++i) {
        int count = 0;
        if (SipcHasharrayKeys(array, i, nullptr, &count) != sipcErrNone || count == 0) continue;
        std::vector<const char*> keys(static_cast<size_t>(count));
        SipcHasharrayKeys(array, i, keys.data(), &count);
        PyObject* dict = PyDict_New();
        for (size_t k = 0; dict && k < static_cast<size_t>(count); ++k) {
            int kind = -1;
            size_t length = 0;
            SipcHasharrayCheckKey(array, i, keys[k], &kind, &length);
            PyObject* value = nullptr;
            if (kind == sipcHasharrayInt) {
                int v = 0;
                SipcHasharrayGetInt(array, i, keys[k], &v);
                value = PyLong_FromLong(v);
            } else if (kind == sipcHasharrayString) {
                const char* v = nullptr;
                SipcHasharrayGetString(array, i, keys[k], &v);
                value = PyUnicode_FromString(v ? v : "");
            }
            if (!value) {
                *status = 1;
                Py_CLEAR(dict);
                break;
            }
            PyDict_SetItemString(dict, keys[k], value);
            Py_DECREF(value);
        }
        if (!dict) {
            Py_CLEAR(list);
            break;
        }
        PyList_Append(list, dict);
        Py_DECREF(dict);
    }
    return list;
}

SipcStatus listToArray(PyObject* list, SipcHasharrayHandleStruct* array) {
    if (!PyList_Check(list)) return 1;
    for (Py_ssize_t i = 0; i < PyList_Size(list); ++i) {
        PyObject* dict = PyList_GetItem(list, i);
        if (!PyDict_Check(dict)) return 1;
        int index = 0;
        if (SipcHasharrayAddHash(array, &index) != sipcErrNone) return 1;
        PyObject *key, *value;
        Py_ssize_t pos = 0;
        while (PyDict_Next(dict, &pos, &key, &value)) {
            const char* k = PyUnicode_Check(key) ? PyUnicode_AsUTF8(key) : nullptr;
            if (!k) return 1;
            if (PyLong_Check(value)) {
                SipcHasharrayPutInt(array, index, k, static_cast<int>(PyLong_AsLong(value)));
            } else if (PyUnicode_Check(value)) {
                const char* v = PyUnicode_AsUTF8(value);
                if (!v) return 1;
                SipcHasharrayPutString(array, index, k, v);
            } else {
                return 1;
            }
        }
    }
    return sipcErrNone;
}

// --- callbacks on the messaging thread --------------------------------------------------------

PyObject* method(void* data, int index) {
    return PyTuple_GetItem(static_cast<PyObject*>(data), index);
}

SipcStatus intGetter(SipcHandleStruct*, const char* name, int* value, void* data) {
    PyGILState_STATE gil = PyGILState_Ensure();
    SipcStatus status = 1;
    PyObject* result = PyObject_CallFunction(method(data, 0), "s", name);
    if (result && PyLong_Check(result)) {
        *value = static_cast<int>(PyLong_AsLong(result));
        status = sipcErrNone;
    }
    Py_XDECREF(result);
    PyErr_Clear();
    PyGILState_Release(gil);
    return status;
}

SipcStatus stringGetter(SipcHandleStruct*, const char* name, char* buffer, size_t* size,
                        void* data) {
    PyGILState_STATE gil = PyGILState_Ensure();
    SipcStatus status = 1;
    PyObject* result = PyObject_CallFunction(method(data, 0), "s", name);
    const char* text = result && PyUnicode_Check(result) ? PyUnicode_AsUTF8(result) : nullptr;
    if (text) {
        size_t needed = strlen(text) + 1;
        if (*size < needed) {
            status = sipcErrBufferTooSmall;
        } else {
            memcpy(buffer, text, needed);
            status = sipcErrNone;
        }
        *size = needed;
    }
    Py_XDECREF(result);
    PyErr_Clear();
    PyGILState_Release(gil);
    return status;
}

SipcStatus callSetter(void* data, const char* name, PyObject* value) {
    PyGILState_STATE gil = PyGILState_Ensure();
    if (value) {
        PyObject* result = PyObject_CallFunction(method(data, 1), "sO", name, value);
        Py_XDECREF(result);
        Py_DECREF(value);
    }
    PyErr_Clear();
    PyGILState_Release(gil);
    return sipcErrNone;
}

SipcStatus intSetter(SipcHandleStruct*, const char* name, int value, void* data) {
    PyGILState_STATE gil = PyGILState_Ensure();
    PyObject* v = PyLong_FromLong(value);
    PyGILState_Release(gil);
    return callSetter(data, name, v);
}

SipcStatus stringSetter(SipcHandleStruct*, const char* name, const char* value, void* data) {
    PyGILState_STATE gil = PyGILState_Ensure();
    PyObject* v = PyUnicode_FromString(value ? value : "");
    PyGILState_Release(gil);
    return callSetter(data, name, v);
}

SipcStatus hasharrayAccessor(SipcHandleStruct*, const char* name, SipcHasharrayHandleStruct* input,
                             SipcHasharrayHandleStruct* output, void* data) {
    PyGILState_STATE gil = PyGILState_Ensure();
    SipcStatus status = 1;
    SipcStatus converted = sipcErrNone;
    PyObject* request = input ? arrayToList(input, &converted) : (Py_INCREF(Py_None), Py_None);
    if (request && converted == sipcErrNone) {
        PyObject* result = PyObject_CallFunction(method(data, 0), "sO", name, request);
        if (result && PyList_Check(result) && output) status = listToArray(result, output);
        Py_XDECREF(result);
    }
    Py_XDECREF(request);
    PyErr_Clear();
    PyGILState_Release(gil);
    return status;
}

void eventHandler(SipcHandleStruct*, const char* eventName, SipcEventHandleStruct* event,
                  void* data) {
    PyGILState_STATE gil = PyGILState_Ensure();
    PyObject* params = PyList_New(0);
    for (;;) {
        int number = 0;
        const char* text = nullptr;
        PyObject* value = nullptr;
        if (SipcGetIntParam(event, &number) == sipcErrNone)
            value = PyLong_FromLong(number);
        else if (SipcGetStringParam(event, &text) == sipcErrNone)
            value = PyUnicode_FromString(text ? text : "");
        else
            break;
        if (value) {
            PyList_Append(params, value);
            Py_DECREF(value);
        }
    }
    if (PyList_Size(params) == 0) {
        Py_DECREF(params);
        Py_INCREF(Py_None);
        params = Py_None;
    }
    const char* source = SipcGetEventSource(event);
    PyObject* result = PyObject_CallFunction(static_cast<PyObject*>(data), "ssO",
                                             source ? source : "", eventName, params);
    Py_XDECREF(result);
    Py_DECREF(params);
    PyErr_Clear();
    PyGILState_Release(gil);
}

// --- the Sipc type ----------------------------------------------------------------------------

PyObject* sipcNew(PyTypeObject* type, PyObject*, PyObject*) {
    auto* self = reinterpret_cast<SipcObject*>(type->tp_alloc(type, 0));
    if (self) {
        self->handle = nullptr;
        Py_INCREF(Py_None);
        self->name = Py_None;
    }
    return reinterpret_cast<PyObject*>(self);
}

int sipcInit(SipcObject* self, PyObject* args, PyObject* kwds) {
    static const char* keywords[] = {"name", nullptr};
    PyObject* name = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "|O", const_cast<char**>(keywords), &name)) {
        PyErr_SetString(PyExc_TypeError, "requires subscriber name");
        return -1;
    }
    SipcHandleStruct* handle = nullptr;
    if (!name || name == Py_None) {
        Py_BEGIN_ALLOW_THREADS handle = SipcOpenNoName();
        Py_END_ALLOW_THREADS if (!handle) {
            PyErr_SetString(g_error, "internal error");
            return -1;
        }
    } else {
        if (!PyUnicode_Check(name)) {
            PyErr_SetString(PyExc_TypeError, "argument is not a string");
            return -1;
        }
        const char* text = PyUnicode_AsUTF8(name);
        if (!text) {
            PyErr_SetString(PyExc_TypeError, "cannot set object's publisher name");
            return -1;
        }
        Py_INCREF(name);
        Py_SETREF(self->name, name);
        SipcStatus status = sipcErrNone;
        Py_BEGIN_ALLOW_THREADS handle = SipcOpenEx(text, &status);
        Py_END_ALLOW_THREADS if (!handle) {
            raise(status ? status : 2);
            return -1;
        }
    }
    if (self->handle) {
        SipcHandleStruct* old = self->handle;
        Py_BEGIN_ALLOW_THREADS SipcClose(old);
        Py_END_ALLOW_THREADS
    }
    self->handle = handle;
    return 0;
}

void sipcDealloc(SipcObject* self) {
    if (self->handle) {
        SipcHandleStruct* handle = self->handle;
        Py_BEGIN_ALLOW_THREADS SipcClose(handle);
        Py_END_ALLOW_THREADS
    }
    Py_XDECREF(self->name);
    Py_TYPE(self)->tp_free(reinterpret_cast<PyObject*>(self));
}

bool parse(PyObject* args, PyObject* kwds, const char* format, const char* const* keywords, ...) {
    va_list va;
    va_start(va, keywords);
    int ok = PyArg_VaParseTupleAndKeywords(args, kwds, format, const_cast<char**>(keywords), va);
    va_end(va);
    if (!ok) {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, "bad argument list");
    }
    return ok;
}

const char* const kPublisherName[] = {"publisher", "name", nullptr};

PyObject* getIntegerProperty(SipcObject* self, PyObject* args, PyObject* kwds) {
    const char *publisher, *name;
    if (!parse(args, kwds, "ss", kPublisherName, &publisher, &name)) return nullptr;
    int value = 0;
    SipcStatus status;
    Py_BEGIN_ALLOW_THREADS status = SipcGetIntProperty(self->handle, publisher, name, &value);
    Py_END_ALLOW_THREADS if (status != sipcErrNone) return raise(status);
    return PyLong_FromLong(value);
}

PyObject* getStringProperty(SipcObject* self, PyObject* args, PyObject* kwds) {
    const char *publisher, *name;
    if (!parse(args, kwds, "ss", kPublisherName, &publisher, &name)) return nullptr;
    char* value = nullptr;
    SipcStatus status;
    Py_BEGIN_ALLOW_THREADS status = SipcGetStringProperty(self->handle, publisher, name, &value);
    Py_END_ALLOW_THREADS if (status != sipcErrNone) return raise(status);
    if (!value) {
        PyErr_SetString(PyExc_IOError, "no string received");
        return nullptr;
    }
    PyObject* text = PyUnicode_FromString(value);
    SipcFreeString(value);
    return text;
}

// Sends a hash-array request; the reply is handed out when asked for.
PyObject* accessHasharray(SipcObject* self, const char* publisher, const char* name,
                          PyObject* request, bool wantReply) {
    SipcHasharrayHandleStruct* input = nullptr;
    if (request && request != Py_None) {
        Py_BEGIN_ALLOW_THREADS input = SipcHasharrayNew(self->handle);
        Py_END_ALLOW_THREADS if (!input) return raise(5);
        if (listToArray(request, input) != sipcErrNone) {
            SipcHasharrayDestroy(input);
            PyErr_SetString(PyExc_TypeError, "value is neither int nor string");
            return nullptr;
        }
    }
    SipcHasharrayHandleStruct* output = nullptr;
    SipcStatus status;
    Py_BEGIN_ALLOW_THREADS status =
        SipcAccessHasharrayProperty(self->handle, publisher, name, input, &output);
    Py_END_ALLOW_THREADS if (input) SipcHasharrayDestroy(input);
    if (status != sipcErrNone) {
        if (output) SipcHasharrayDestroy(output);
        return raise(status);
    }
    if (!wantReply) {
        if (output) SipcHasharrayDestroy(output);
        Py_RETURN_NONE;
    }
    if (!output) {
        PyErr_SetString(PyExc_IOError, "no hasharray received");
        return nullptr;
    }
    SipcStatus converted;
    PyObject* list = arrayToList(output, &converted);
    SipcHasharrayDestroy(output);
    if (converted != sipcErrNone) {
        Py_XDECREF(list);
        return raise(converted);
    }
    return list;
}

PyObject* getHasharrayProperty(SipcObject* self, PyObject* args, PyObject* kwds) {
    static const char* const keywords[] = {"publisher", "name", "value", nullptr};
    const char *publisher, *name;
    PyObject* value = nullptr;
    if (!parse(args, kwds, "ss|O", keywords, &publisher, &name, &value)) return nullptr;
    return accessHasharray(self, publisher, name, value, true);
}

PyObject* setProperty(SipcObject* self, PyObject* args, PyObject* kwds) {
    static const char* const keywords[] = {"publisher", "name", "value", nullptr};
    const char *publisher, *name;
    PyObject* value;
    if (!parse(args, kwds, "ssO", keywords, &publisher, &name, &value)) return nullptr;
    SipcStatus status;
    if (PyLong_Check(value)) {
        int number = static_cast<int>(PyLong_AsLong(value));
        Py_BEGIN_ALLOW_THREADS status = SipcSetIntProperty(self->handle, publisher, name, number);
        Py_END_ALLOW_THREADS return noneOr(status);
    }
    if (PyUnicode_Check(value)) {
        const char* text = PyUnicode_AsUTF8(value);
        if (!text) return nullptr;
        Py_BEGIN_ALLOW_THREADS status = SipcSetStringProperty(self->handle, publisher, name, text);
        Py_END_ALLOW_THREADS return noneOr(status);
    }
    if (PyList_Check(value)) return accessHasharray(self, publisher, name, value, false);
    PyErr_SetString(PyExc_TypeError, "value is neither int nor string");
    return nullptr;
}

PyObject* registerCallbacks(SipcObject* self, PyObject* args, PyObject* kwds, bool integer) {
    static const char* const keywords[] = {"name", "getMethod", "setMethod", nullptr};
    const char* name = nullptr;
    PyObject *getter = Py_None, *setter = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "|zOO", const_cast<char**>(keywords), &name,
                                     &getter, &setter)) {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, "bad argument list");
        return nullptr;
    }
    if (!name) {
        PyErr_SetString(PyExc_TypeError, "name argument required");
        return nullptr;
    }
    if (getter == Py_None && setter == Py_None) {
        PyErr_SetString(PyExc_TypeError, "needs at least one accessor method");
        return nullptr;
    }
    if (getter != Py_None && !PyCallable_Check(getter)) {
        PyErr_SetString(PyExc_TypeError, "getMethod agument not callable");
        return nullptr;
    }
    if (setter != Py_None && !PyCallable_Check(setter)) {
        PyErr_SetString(PyExc_TypeError, "setMethod agument not callable");
        return nullptr;
    }
    PyObject* methods = PyTuple_Pack(2, getter, setter);  // kept for the life of the process
    if (!methods) {
        PyErr_SetString(PyExc_MemoryError, "unable to allocate tuple");
        return nullptr;
    }
    SipcStatus status;
    if (integer) {
        SipcIntGetter g = getter != Py_None ? intGetter : nullptr;
        SipcIntSetter s = setter != Py_None ? intSetter : nullptr;
        Py_BEGIN_ALLOW_THREADS status = SipcRegisterIntProperty(self->handle, name, g, s, methods);
        Py_END_ALLOW_THREADS
    } else {
        SipcStringGetter g = getter != Py_None ? stringGetter : nullptr;
        SipcStringSetter s = setter != Py_None ? stringSetter : nullptr;
        Py_BEGIN_ALLOW_THREADS status =
            SipcRegisterStringProperty(self->handle, name, g, s, methods);
        Py_END_ALLOW_THREADS
    }
    if (status != sipcErrNone) Py_DECREF(methods);
    return noneOr(status);
}

PyObject* registerIntegerPropertyCallbacks(SipcObject* self, PyObject* args, PyObject* kwds) {
    return registerCallbacks(self, args, kwds, true);
}
PyObject* registerStringPropertyCallbacks(SipcObject* self, PyObject* args, PyObject* kwds) {
    return registerCallbacks(self, args, kwds, false);
}

PyObject* registerHasharrayPropertyCallback(SipcObject* self, PyObject* args, PyObject* kwds) {
    static const char* const keywords[] = {"name", "accessorMethod", nullptr};
    const char* name = nullptr;
    PyObject* accessor = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "|zO", const_cast<char**>(keywords), &name,
                                     &accessor)) {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, "bad argument list");
        return nullptr;
    }
    if (!name) {
        PyErr_SetString(PyExc_TypeError, "name argument required");
        return nullptr;
    }
    if (accessor == Py_None) {
        PyErr_SetString(PyExc_TypeError, "needs accessor method");
        return nullptr;
    }
    if (!PyCallable_Check(accessor)) {
        PyErr_SetString(PyExc_TypeError, "acessorMethod argument not callable");
        return nullptr;
    }
    PyObject* methods = PyTuple_Pack(1, accessor);
    if (!methods) {
        PyErr_SetString(PyExc_MemoryError, "unable to allocate tuple");
        return nullptr;
    }
    SipcStatus status;
    Py_BEGIN_ALLOW_THREADS status =
        SipcRegisterHasharrayProperty(self->handle, name, hasharrayAccessor, methods);
    Py_END_ALLOW_THREADS if (status != sipcErrNone) Py_DECREF(methods);
    return noneOr(status);
}

void addParam(SipcEventHandleStruct* event, PyObject* value) {
    if (PyLong_Check(value)) {
        int number = static_cast<int>(PyLong_AsLong(value));
        Py_BEGIN_ALLOW_THREADS SipcAddIntParam(event, number);
        Py_END_ALLOW_THREADS
    } else if (PyUnicode_Check(value)) {
        const char* text = PyUnicode_AsUTF8(value);
        if (!text) {
            PyErr_Clear();
            return;
        }
        Py_BEGIN_ALLOW_THREADS SipcAddStringParam(event, text);
        Py_END_ALLOW_THREADS
    }
}

PyObject* sendEvent(SipcObject* self, PyObject* args, PyObject* kwds) {
    static const char* const keywords[] = {"name", "parameters", nullptr};
    const char* name;
    PyObject* params = nullptr;
    if (!parse(args, kwds, "s|O", keywords, &name, &params)) return nullptr;
    SipcEventHandleStruct* event;
    Py_BEGIN_ALLOW_THREADS event = SipcNewEvent(self->handle, name);
    Py_END_ALLOW_THREADS if (!event) {
        PyErr_SetString(PyExc_MemoryError, "unable to create event");
        return nullptr;
    }
    if (params && (PyList_Check(params) || PyTuple_Check(params))) {
        PyObject* seq = PySequence_Fast(params, "");
        for (Py_ssize_t i = 0; seq && i < PySequence_Fast_GET_SIZE(seq); ++i)
            addParam(event, PySequence_Fast_GET_ITEM(seq, i));
        Py_XDECREF(seq);
    } else if (params) {
        addParam(event, params);
    }
    SipcStatus status;
    Py_BEGIN_ALLOW_THREADS status = SipcSendEvent(self->handle, event);
    SipcEventFree(event);
    Py_END_ALLOW_THREADS return noneOr(status);
}

const char* anyEvent(const char* event) {
    return !event || !*event || !strcmp(event, "*") ? nullptr : event;
}

PyObject* subscribe(SipcObject* self, PyObject* args, PyObject* kwds) {
    static const char* const keywords[] = {"publisher", "event", "method", nullptr};
    const char *publisher, *event;
    PyObject* callback;
    if (!parse(args, kwds, "ssO", keywords, &publisher, &event, &callback)) return nullptr;
    if (!PyCallable_Check(callback)) {
        PyErr_SetString(PyExc_TypeError, "method argument not callable");
        return nullptr;
    }
    Py_INCREF(callback);  // kept for the life of the process
    const char* which = anyEvent(event);
    SipcStatus status;
    Py_BEGIN_ALLOW_THREADS status =
        SipcSubscribeExt(self->handle, publisher, which, eventHandler, callback);
    Py_END_ALLOW_THREADS if (status != sipcErrNone) Py_DECREF(callback);
    return noneOr(status);
}

PyObject* unsubscribe(SipcObject* self, PyObject* args, PyObject* kwds) {
    static const char* const keywords[] = {"publisher", "event", nullptr};
    const char *publisher, *event;
    if (!parse(args, kwds, "ss", keywords, &publisher, &event)) return nullptr;
    const char* which = anyEvent(event);
    SipcStatus status;
    Py_BEGIN_ALLOW_THREADS status = SipcUnsubscribeExt(self->handle, publisher, which, nullptr);
    Py_END_ALLOW_THREADS return noneOr(status);
}

#define METHOD(name, doc)                                                            \
    {                                                                                \
#name, reinterpret_cast < PyCFunction>(reinterpret_cast <void (*)()>(name)), \
            METH_VARARGS | METH_KEYWORDS, doc                                        \
    }

PyMethodDef kMethods[] = {
    METHOD(getIntegerProperty,
           "getIntegerProperty(publisher, name)\n\nReturns the integer "
           "property of the publisher.\nRaises SipcError."),
    METHOD(getStringProperty,
           "getStringProperty(publisher, name)\n\nReturns the string property "
           "of the publisher.\nRaises SipcError."),
    METHOD(getHasharrayProperty,
           "getHasharrayProperty(publisher, name)\n\nSends the optional "
           "value (a list of dictionaries) and returns the reply as a list "
           "of dictionaries.\nRaises SipcError."),
    METHOD(setProperty,
           "setProperty(publisher, name, value)\n\nSets an int, str or hash-array "
           "property of the publisher.\nRaises SipcError."),
    METHOD(registerIntegerPropertyCallbacks,
           "registerIntegerPropertyCallbacks(name, getMethod, setMethod)\n\nPublishes an integer "
           "property served by the methods.\nRaises SipcError."),
    METHOD(registerStringPropertyCallbacks,
           "registerStringPropertyCallbacks(name, getMethod, setMethod)\n\nPublishes a string "
           "property served by the methods.\nRaises SipcError."),
    METHOD(registerHasharrayPropertyCallback,
           "registerHasharrayPropertyCallback(name, accessorMethod)\n\nPublishes a hash-array "
           "property served by the method.\nRaises SipcError."),
    METHOD(sendEvent,
           "sendEvent(name, parameters)\n\nSends an event with an int, a str, or a "
           "list or tuple of them.\nRaises SipcError."),
    METHOD(subscribe,
           "subscribe(publisher, event, method)\n\nCalls method(source, event, "
           "parameters) for the event; \"*\" or \"\" means every event.\nRaises "
           "SipcError."),
    METHOD(unsubscribe,
           "unsubscribe(publisher, event)\n\nEnds a subscription.\nRaises "
           "SipcError."),
    {nullptr, nullptr, 0, nullptr}};

PyMemberDef kMembers[] = {{"name", T_OBJECT_EX, offsetof(SipcObject, name), 0, "publisher name"},
                          {nullptr, 0, 0, 0, nullptr}};

// Every slot but the header and the name is filled in by PyInit_sipc.
PyTypeObject makeSipcType() {
    PyTypeObject type{};
    type.ob_base = PyVarObject{PyObject_HEAD_INIT(nullptr) 0};
    type.tp_name = "sipc.Sipc";
    return type;
}

PyTypeObject SipcType = makeSipcType();

PyModuleDef kModule = {PyModuleDef_HEAD_INIT,
                       "sipc",
                       "Python c bindings",
                       -1,
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_sipc(void) {
    SipcType.tp_basicsize = sizeof(SipcObject);
    SipcType.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    SipcType.tp_doc = "Sipc objects";
    SipcType.tp_new = sipcNew;
    SipcType.tp_init = reinterpret_cast<initproc>(sipcInit);
    SipcType.tp_dealloc = reinterpret_cast<destructor>(sipcDealloc);
    SipcType.tp_methods = kMethods;
    SipcType.tp_members = kMembers;
    if (PyType_Ready(&SipcType) < 0) return nullptr;
    PyObject* module = PyModule_Create(&kModule);
    if (!module) return nullptr;
    Py_INCREF(&SipcType);
    if (PyModule_AddObject(module, "Sipc", reinterpret_cast<PyObject*>(&SipcType)) < 0) {
        Py_DECREF(&SipcType);
        Py_DECREF(module);
        return nullptr;
    }
    g_error = PyErr_NewException("sipc.SipcError", nullptr, nullptr);
    if (!g_error || PyModule_AddObject(module, "SipcError", g_error) < 0) {
        Py_XDECREF(g_error);
        Py_DECREF(module);
        return nullptr;
    }
    Py_INCREF(g_error);
    return module;
}
