// Opens and closes books for the Java-driven tests: the handle is the address of a shared
// pointer to the book, as the reader's book objects hold it.
#include <jni.h>

#include <memory>
#include <mutex>
#include <string>

#include "model/DigitalBook.h"
#include "storage/BookFactory.h"

extern "C" {

JNIEXPORT jlong JNICALL Java_DictionaryNativesTest_openBook(JNIEnv* env, jclass, jstring path) {
    static std::once_flag started;
    std::call_once(started, [] { qzsdk::BookFactory::initialize(); });
    const char* chars = env->GetStringUTFChars(path, nullptr);
    if (chars == nullptr) return 0;
    const std::string file(chars);
    env->ReleaseStringUTFChars(path, chars);
    auto book = std::make_unique<std::shared_ptr<qzsdk::IDigitalBook>>();
    if (qzsdk::openBook(*book, file.c_str()) != 0 || !*book) return 0;
    return static_cast<jlong>(reinterpret_cast<intptr_t>(book.release()));
}

JNIEXPORT void JNICALL Java_DictionaryNativesTest_closeBook(JNIEnv*, jclass, jlong handle) {
    delete reinterpret_cast<std::shared_ptr<qzsdk::IDigitalBook>*>(static_cast<intptr_t>(handle));
}

}  // extern "C"
