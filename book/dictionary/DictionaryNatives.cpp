// The native methods of the reader's dictionary classes. Failures come back as null, 0 or
// false; a Java exception raised by a call made here is cleared before the native returns,
// so the caller never sees one. Text crosses as UTF-16, converted with ICU.
#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "LookupUtils.h"
#include "QZDictionaryLookup.h"
#include "Utf16Text.h"
#include "com_quorin_ebook_booklet_qzreader_impl_LookupDictionary.h"
#include "com_quorin_ebook_booklet_qzreader_impl_QZDictionaryLookup.h"

namespace {

using QZDictionary::IIndexItem;
using QZDictionary::ILookupDictionary;
using Book = std::shared_ptr<qzsdk::IDigitalBook>;

constexpr const char* kArrayListClass = "java/util/ArrayList";
constexpr const char* kResultClass =
    "com/quorin/ebook/booklet/qzreader/impl/DictionaryLookupResult";
constexpr const char* kIndexItemClass =
    "com/quorin/ebook/booklet/qzreader/impl/QZDictionaryLookupIndexItem";

// What a LookupDictionary's handle names.
struct DictionaryHolder {
    std::shared_ptr<ILookupDictionary> dictionary;
};

// True, after clearing it, when the last call raised a Java exception.
bool nativesFailed(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// A local reference released when it goes out of scope.
class LocalRef {
  public:
    LocalRef(JNIEnv* env, jobject object) : env_(env), object_(object) {}
    ~LocalRef() {
        if (object_ != nullptr) env_->DeleteLocalRef(object_);
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    jobject get() const { return object_; }
    jobject release() {
        jobject object = object_;
        object_ = nullptr;
        return object;
    }

  private:
    JNIEnv* env_;
    jobject object_;
};

jfieldID getHandleField(JNIEnv* env, jobject object) {
    if (object == nullptr) return nullptr;
    LocalRef cls(env, env->GetObjectClass(object));
    if (cls.get() == nullptr) return nullptr;
    jfieldID field = env->GetFieldID(static_cast<jclass>(cls.get()), "handle", "J");
    return nativesFailed(env) ? nullptr : field;
}

jlong getHandle(JNIEnv* env, jobject object) {
    jfieldID field = getHandleField(env, object);
    return field == nullptr ? 0 : env->GetLongField(object, field);
}

void setHandle(JNIEnv* env, jobject object, jlong value) {
    jfieldID field = getHandleField(env, object);
    if (field != nullptr) env->SetLongField(object, field, value);
}

// The book the Java book object's handle names; empty for a null object or handle 0.
Book nativesBook(JNIEnv* env, jobject book) {
    const jlong handle = getHandle(env, book);
    if (handle == 0) return nullptr;
    return *reinterpret_cast<const Book*>(static_cast<intptr_t>(handle));
}

// A copy of the dictionary pointer held by this object; empty without one.
std::shared_ptr<ILookupDictionary> nativesDictionary(JNIEnv* env, jobject self) {
    const jlong handle = getHandle(env, self);
    if (handle == 0) return nullptr;
    return reinterpret_cast<DictionaryHolder*>(static_cast<intptr_t>(handle))->dictionary;
}

// The UTF-8 text of a Java string; false for null or a failure.
bool nativesUtf8(JNIEnv* env, jstring text, std::string& out) {
    if (text == nullptr) return false;
    const jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (chars == nullptr) {
        nativesFailed(env);
        return false;
    }
    icu::UnicodeString utf16(reinterpret_cast<const char16_t*>(chars), length);
    env->ReleaseStringChars(text, chars);
    out = QZDictionary::utf8FromUtf16(utf16);
    return true;
}

// A Java string of the UTF-8 text (malformed bytes become U+FFFD); null on failure.
jstring nativesString(JNIEnv* env, const std::string& text) {
    const icu::UnicodeString utf16 = QZDictionary::utf16FromUtf8(text);
    jstring out = env->NewString(reinterpret_cast<const jchar*>(utf16.getBuffer()), utf16.length());
    return nativesFailed(env) ? nullptr : out;
}

jclass nativesFindClass(JNIEnv* env, const char* name) {
    jclass cls = env->FindClass(name);
    return nativesFailed(env) ? nullptr : cls;
}

jmethodID nativesMethod(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    if (cls == nullptr) return nullptr;
    jmethodID method = env->GetMethodID(cls, name, signature);
    return nativesFailed(env) ? nullptr : method;
}

// A new empty ArrayList and its "add"; null when any part is missing.
struct JavaList {
    jobject list = nullptr;
    jmethodID add = nullptr;
};

JavaList nativesNewList(JNIEnv* env) {
    LocalRef cls(env, nativesFindClass(env, kArrayListClass));
    jclass listClass = static_cast<jclass>(cls.get());
    jmethodID init = nativesMethod(env, listClass, "<init>", "()V");
    if (init == nullptr) return {};
    jobject list = env->NewObject(listClass, init);
    if (nativesFailed(env) || list == nullptr) return {};
    jmethodID add = nativesMethod(env, listClass, "add", "(Ljava/lang/Object;)Z");
    if (add == nullptr) {
        env->DeleteLocalRef(list);
        return {};
    }
    return {list, add};
}

// Adds the element (which may be null) and releases its local reference; false when
// "add" raised.
bool nativesAdd(JNIEnv* env, const JavaList& list, jobject element) {
    LocalRef held(env, element);
    env->CallBooleanMethod(list.list, list.add, element);
    return !nativesFailed(env);
}

jobject nativesIndexItem(JNIEnv* env, const std::shared_ptr<IIndexItem>& item) {
    if (!item) return nullptr;
    LocalRef cls(env, nativesFindClass(env, kIndexItemClass));
    jmethodID init =
        nativesMethod(env, static_cast<jclass>(cls.get()), "<init>", "(Ljava/lang/String;I)V");
    if (init == nullptr) return nullptr;
    LocalRef title(env, nativesString(env, item->getTitle()));
    if (title.get() == nullptr) return nullptr;
    jobject object = env->NewObject(static_cast<jclass>(cls.get()), init, title.get(),
                                    static_cast<jint>(item->getPosition()));
    return nativesFailed(env) ? nullptr : object;
}

jobject nativesIndexList(JNIEnv* env, const QZDictionary::IndexItems& items) {
    if (items.empty()) return nullptr;
    JavaList list = nativesNewList(env);
    if (list.list == nullptr) return nullptr;
    for (const auto& item : items) {
        if (!nativesAdd(env, list, nativesIndexItem(env, item))) {
            env->DeleteLocalRef(list.list);
            return nullptr;
        }
    }
    return list.list;
}

// The direction an IndexDirection object names; false for anything but 0 and 1.
bool nativesDirection(JNIEnv* env, jobject direction, QZDictionary::IndexDirection& out) {
    if (direction == nullptr) return false;
    LocalRef cls(env, env->GetObjectClass(direction));
    jmethodID ordinal = nativesMethod(env, static_cast<jclass>(cls.get()), "ordinal", "()I");
    if (ordinal == nullptr) return false;
    const jint value = env->CallIntMethod(direction, ordinal);
    if (nativesFailed(env) || (value != 0 && value != 1)) return false;
    out = static_cast<QZDictionary::IndexDirection>(value);
    return true;
}

jobject nativesLookupResult(JNIEnv* env, jclass cls, jmethodID init,
                            const std::shared_ptr<QZDictionary::ILookupResult>& result) {
    LocalRef headword(env, nativesString(env, result->getHeadword()));
    if (headword.get() == nullptr) return nullptr;
    // Pids are unsigned 32-bit: widened with zero high bits.
    jobject object =
        env->NewObject(cls, init, headword.get(), static_cast<jlong>(result->getStartPosition()),
                       static_cast<jlong>(result->getEndPosition()));
    return nativesFailed(env) ? nullptr : object;
}

// The dictionary's input or output language; "" without a dictionary.
jstring nativesLanguage(JNIEnv* env, jobject self, bool input) {
    std::shared_ptr<ILookupDictionary> dictionary = nativesDictionary(env, self);
    std::string text;
    if (dictionary && input) dictionary->getInLanguage(text);
    if (dictionary && !input) dictionary->getOutLanguage(text);
    return nativesString(env, text);
}

}  // namespace

extern "C" {

// Prints a text on the Java console; not called by the natives.
JNIEXPORT void javaLog(JNIEnv* env, const char* text) {
    LocalRef system(env, nativesFindClass(env, "java/lang/System"));
    if (system.get() == nullptr) return;
    jfieldID outField =
        env->GetStaticFieldID(static_cast<jclass>(system.get()), "out", "Ljava/io/PrintStream;");
    if (nativesFailed(env) || outField == nullptr) return;
    LocalRef out(env, env->GetStaticObjectField(static_cast<jclass>(system.get()), outField));
    LocalRef stream(env, nativesFindClass(env, "java/io/PrintStream"));
    jmethodID println =
        nativesMethod(env, static_cast<jclass>(stream.get()), "println", "(Ljava/lang/String;)V");
    if (out.get() == nullptr || println == nullptr) return;
    LocalRef line(env, nativesString(env, text == nullptr ? std::string() : std::string(text)));
    env->CallVoidMethod(out.get(), println, line.get());
    nativesFailed(env);
}

JNIEXPORT jlong JNICALL
Java_com_quorin_ebook_booklet_qzreader_impl_QZDictionaryLookup_getLookupNative(JNIEnv* env, jclass,
                                                                               jobject book,
                                                                               jstring first,
                                                                               jstring second) {
    Book opened = nativesBook(env, book);
    if (!opened) return 0;
    std::string initText;
    std::string name;
    nativesUtf8(env, first, initText);
    nativesUtf8(env, second, name);
    std::shared_ptr<ILookupDictionary> dictionary;
    if (QZDictionary::QZDictionaryLookup::getLookup(opened, initText.c_str(), name, dictionary) ==
            2 ||
        !dictionary) {
        return 0;
    }
    auto* holder = new DictionaryHolder{dictionary};
    return static_cast<jlong>(reinterpret_cast<intptr_t>(holder));
}

JNIEXPORT jboolean JNICALL
Java_com_quorin_ebook_booklet_qzreader_impl_QZDictionaryLookup_isIndexSupported(JNIEnv* env, jclass,
                                                                                jobject book) {
    Book opened = nativesBook(env, book);
    return opened && QZDictionary::QZDictionaryLookup::isIndexSupported(opened) ? JNI_TRUE
                                                                                : JNI_FALSE;
}

JNIEXPORT jobject JNICALL Java_com_quorin_ebook_booklet_qzreader_impl_QZDictionaryLookup_getIndices(
    JNIEnv* env, jclass, jobject book) {
    Book opened = nativesBook(env, book);
    std::vector<std::string> names;
    if (!opened || QZDictionary::QZDictionaryLookup::getIndices(opened, names) == 2) {
        return nullptr;
    }
    JavaList list = nativesNewList(env);
    if (list.list == nullptr) return nullptr;
    for (const std::string& name : names) {
        if (!nativesAdd(env, list, nativesString(env, name))) {
            env->DeleteLocalRef(list.list);
            return nullptr;
        }
    }
    return list.list;
}

JNIEXPORT jobject JNICALL
Java_com_quorin_ebook_booklet_qzreader_impl_QZDictionaryLookup_getIndexWordList__Ljava_lang_Object_2Ljava_lang_String_2I(
    JNIEnv* env, jclass, jobject book, jstring word, jint count) {
    Book opened = nativesBook(env, book);
    std::string text;
    if (!opened || !nativesUtf8(env, word, text)) return nullptr;
    QZDictionary::IndexItems items;
    if (QZDictionary::QZDictionaryLookup::getIndexWordList(opened, text, count, items) == 2) {
        return nullptr;
    }
    return nativesIndexList(env, items);
}

JNIEXPORT jobject JNICALL
Java_com_quorin_ebook_booklet_qzreader_impl_QZDictionaryLookup_getIndexWordList__Ljava_lang_Object_2IILcom_quorin_ebook_booklet_qzreader_impl_QZDictionaryLookup_00024IndexDirection_2(
    JNIEnv* env, jclass, jobject book, jint pid, jint count, jobject direction) {
    Book opened = nativesBook(env, book);
    QZDictionary::IndexDirection walk = QZDictionary::forward;
    if (!opened || !nativesDirection(env, direction, walk)) return nullptr;
    QZDictionary::IndexItems items;
    if (QZDictionary::QZDictionaryLookup::getIndexWordList(opened, pid, count, walk, items) == 2) {
        return nullptr;
    }
    return nativesIndexList(env, items);
}

JNIEXPORT jobject JNICALL
Java_com_quorin_ebook_booklet_qzreader_impl_QZDictionaryLookup_getIndexWordFrom(
    JNIEnv* env, jclass, jobject book, jint pid, jint count, jobject direction) {
    Book opened = nativesBook(env, book);
    QZDictionary::IndexDirection walk = QZDictionary::forward;
    if (!opened || !nativesDirection(env, direction, walk)) return nullptr;
    std::shared_ptr<IIndexItem> item;
    if (QZDictionary::QZDictionaryLookup::getIndexWordAt(opened, pid, count, walk, item) == 2 ||
        !item || item->getPosition() == -1) {
        return nullptr;
    }
    return nativesIndexItem(env, item);
}

JNIEXPORT jobject JNICALL Java_com_quorin_ebook_booklet_qzreader_impl_LookupDictionary_lookup(
    JNIEnv* env, jobject self, jstring word) {
    std::shared_ptr<ILookupDictionary> dictionary = nativesDictionary(env, self);
    std::string text;
    if (!dictionary || !nativesUtf8(env, word, text)) return nullptr;
    QZDictionary::LookupResults results;
    if (dictionary->lookup(text, results) != 0) return nullptr;
    JavaList list = nativesNewList(env);
    if (list.list == nullptr) return nullptr;
    LocalRef held(env, list.list);
    LocalRef cls(env, nativesFindClass(env, kResultClass));
    jclass resultClass = static_cast<jclass>(cls.get());
    jmethodID init = nativesMethod(env, resultClass, "<init>", "(Ljava/lang/String;JJ)V");
    if (init == nullptr) return nullptr;
    for (const auto& result : results) {
        jobject object = nativesLookupResult(env, resultClass, init, result);
        if (object == nullptr) return nullptr;
        LocalRef element(env, object);
        const jboolean added = env->CallBooleanMethod(list.list, list.add, object);
        if (nativesFailed(env) || !added) return nullptr;
    }
    return held.release();
}

JNIEXPORT jstring JNICALL
Java_com_quorin_ebook_booklet_qzreader_impl_LookupDictionary_getInLanguage(JNIEnv* env,
                                                                           jobject self) {
    return nativesLanguage(env, self, true);
}

JNIEXPORT jstring JNICALL
Java_com_quorin_ebook_booklet_qzreader_impl_LookupDictionary_getOutLanguage(JNIEnv* env,
                                                                            jobject self) {
    return nativesLanguage(env, self, false);
}

// Destroys the holder this object's own handle names and zeroes the handle. The argument
// only says whether there is one: 0 leaves everything as it is.
JNIEXPORT void JNICALL Java_com_quorin_ebook_booklet_qzreader_impl_LookupDictionary_deleteIt(
    JNIEnv* env, jobject self, jlong handle) {
    if (handle == 0) return;
    const jlong own = getHandle(env, self);
    if (own == 0) return;
    delete reinterpret_cast<DictionaryHolder*>(static_cast<intptr_t>(own));
    setHandle(env, self, 0);
}

}  // extern "C"
