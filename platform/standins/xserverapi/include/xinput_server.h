/* The X server's input-driver interface as our input modules use it: module records, the input
 * device records, options, keyboard set-up, key events and device properties. Written from what
 * the modules need; the server itself provides every function declared here. */
#ifndef XINPUT_SERVER_H
#define XINPUT_SERVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the records and calls through which an input module and the X server meet. The server
   finds an XF86ModuleData and calls its setup, which registers an InputDriverRec with
   xf86AddInputDriver. PreInit then yields an InputInfoRec for a device; its device_control follows
   the device through init, on, off and close, and its read_input runs when the descriptor has
   data. Keys go back through xf86PostKeyboardEvent, and settings can travel as device properties. */
typedef int Bool;
typedef uint32_t Atom;
#define Success 0
#define BadValue 2
#define BadMatch 8
#define BadAlloc 11
#define XA_INTEGER ((Atom)19)
#define PropModeReplace 0

/* Device control requests. */
#define DEVICE_INIT 0
#define DEVICE_ON 1
#define DEVICE_OFF 2
#define DEVICE_CLOSE 3

/* Input device flags. */
#define XI86_KEYBOARD_CAPABLE 0x20
/* PreInit sets this flag once the device is ready; without it the server treats PreInit as failed. */
#define XI86_CONFIGURED 0x02

/* Message kinds of xf86Msg. */
typedef enum { X_ERROR = 5, X_INFO = 7 } MessageType;

/* Module records. */
#define MODINFOSTRING1 0xef23fdc5
#define MODINFOSTRING2 0x10dc023a
#define ABI_CLASS_XINPUT "X.Org XInput driver"
#define MOD_CLASS_XINPUT "X.Org XInput Driver"
#define MODULEVENDORSTRING "X.Org Foundation"
/* Major, minor and patch take one byte each from the top: 1.8.2 becomes 0x01080200. */
#define XORG_VERSION_1_8_2 ((1 << 24) | (8 << 16) | (2 << 8))
#define ABI_XINPUT_VERSION ((9 << 16) | 0)

typedef struct XF86ModuleVersionInfo {
    const char* modname;
    const char* vendor;
    uint32_t magic1;
    uint32_t magic2;
    uint32_t xf86version;
    uint8_t majorversion;
    uint8_t minorversion;
    uint16_t patchlevel;
    const char* abiclass;
    uint32_t abiversion;
    const char* moduleclass;
    uint32_t checksum[4];
} XF86ModuleVersionInfo;

typedef void* (*ModuleSetupProc)(void* module, void* options, int* errmaj, int* errmin);
typedef void (*ModuleTearDownProc)(void* data);

typedef struct XF86ModuleData {
    XF86ModuleVersionInfo* vers;
    ModuleSetupProc setup;
    ModuleTearDownProc teardown;
} XF86ModuleData;

/* The option record stays incomplete here, so modules reach options through the xf86 option calls
   and not through fields. */
typedef struct XF86OptionRec* XF86OptionPtr;
typedef struct _DeviceIntRec* DeviceIntPtr;
typedef struct _InputInfoRec* InputInfoPtr;
typedef struct _InputDriverRec* InputDriverPtr;

typedef struct _InputDriverRec {
    int driverVersion;
    const char* driverName;
    void (*Identify)(int flags);
    InputInfoPtr (*PreInit)(InputDriverPtr drv, void* idev, int flags);
    void (*UnInit)(InputDriverPtr drv, InputInfoPtr info, int flags);
    void* module;
    int refCount;
} InputDriverRec;

typedef struct _DeviceIntRec {
    void* devicePrivate; /* the InputInfoRec */
    Bool on;
} DeviceIntRec;

/* dev and the device's devicePrivate point at each other, so a callback given either record can
   reach the other. The underscore in private_ keeps the name clear of the C++ keyword. */
typedef struct _InputInfoRec {
    const char* name;
    const char* type_name;
    int flags;
    int fd;
    void* private_;
    int (*device_control)(DeviceIntPtr dev, int what);
    void (*read_input)(InputInfoPtr info);
    XF86OptionPtr options;
    DeviceIntPtr dev;
    void* conf_idev;
} InputInfoRec;

typedef struct XkbRMLVOSet {
    char* rules;
    char* model;
    char* layout;
    char* variant;
    char* options;
} XkbRMLVOSet;

/* format is the width of one item in bits and size counts items, not bytes: format 32 with size 2
   means 8 bytes of data. */
typedef struct _XIPropertyValue {
    Atom type;
    short format;
    long size;
    void* data;
} XIPropertyValueRec, *XIPropertyValuePtr;

/* The server calls the handler with checkonly true first; that pass must validate the value and
   change nothing, since another handler may still refuse it. */
typedef int (*XISetPropertyHandler)(DeviceIntPtr dev, Atom property, XIPropertyValuePtr value,
                                    Bool checkonly);
typedef int (*XIGetPropertyHandler)(DeviceIntPtr dev, Atom property);
typedef int (*XIDeletePropertyHandler)(DeviceIntPtr dev, Atom property);

/* The server's keyboard repeat defaults. */
typedef struct xf86InfoRec {
    int kbdDelay;
    int kbdRate;
} xf86InfoRec;
extern xf86InfoRec xf86Info;

void xf86AddInputDriver(InputDriverPtr driver, void* module, int flags);
InputInfoPtr xf86AllocateInput(InputDriverPtr driver, int flags);
void xf86DeleteInput(InputInfoPtr info, int flags);
void xf86CollectInputOptions(InputInfoPtr info, const char** defaultOptions, XF86OptionPtr extra);
void xf86ProcessCommonOptions(InputInfoPtr info, XF86OptionPtr options);
int xf86SetIntOption(XF86OptionPtr options, const char* name, int fallback);
int xf86SetBoolOption(XF86OptionPtr options, const char* name, int fallback);
double xf86SetRealOption(XF86OptionPtr options, const char* name, double fallback);
/* A new copy of the option's text, or of the fallback; null when both are missing. */
char* xf86SetStrOption(XF86OptionPtr options, const char* name, const char* fallback);
/* Returns the head of the list, which may differ from the one passed in, so the caller must store
   it back. */
XF86OptionPtr xf86ReplaceStrOption(XF86OptionPtr options, const char* name, const char* value);
int xf86OpenSerial(XF86OptionPtr options);
void xf86CloseSerial(int fd);
void xf86FlushInput(int fd);
void xf86AddEnabledDevice(InputInfoPtr info);
void xf86RemoveEnabledDevice(InputInfoPtr info);
int xf86WaitForInput(int fd, int timeoutUs);
void xf86Msg(MessageType type, const char* format, ...);
/* Takes X keycodes, which start at 8: a driver that reads Linux key codes adds 8, so code 30 is
   posted as 38. */
void xf86PostKeyboardEvent(DeviceIntPtr dev, unsigned keycode, int isDown);
Bool InitKeyboardDeviceStruct(DeviceIntPtr dev, XkbRMLVOSet* names, void* bell, void* control);
Atom MakeAtom(const char* name, unsigned length, Bool create);
/* length counts items of the given format, not bytes. */
int XIChangeDeviceProperty(DeviceIntPtr dev, Atom property, Atom type, int format, int mode,
                           unsigned long length, const void* value, Bool sendevent);
int XISetDevicePropertyDeletable(DeviceIntPtr dev, Atom property, Bool deletable);
long XIRegisterPropertyHandler(DeviceIntPtr dev, XISetPropertyHandler set, XIGetPropertyHandler get,
                               XIDeletePropertyHandler del);

#ifdef __cplusplus
}
#endif

#endif /* XINPUT_SERVER_H */
