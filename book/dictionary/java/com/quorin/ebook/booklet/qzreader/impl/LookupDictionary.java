// One opened dictionary; `handle` holds the native dictionary until deleteIt.
package com.quorin.ebook.booklet.qzreader.impl;

import java.util.ArrayList;

public final class LookupDictionary {
    private long handle;

    public LookupDictionary(long handle) { this.handle = handle; }

    public long getHandle() { return handle; }

    public native ArrayList<DictionaryLookupResult> lookup(String word);
    public native String getInLanguage();
    public native String getOutLanguage();
    public native void deleteIt(long handle);
}
