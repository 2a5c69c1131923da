// The reader's entry to dictionary books: opening a lookup dictionary and paging through
// a dictionary's head-word index. Stands in for the reader's class of the same name.
package com.quorin.ebook.booklet.qzreader.impl;

import java.util.ArrayList;

public final class QZDictionaryLookup {
    // The natives accept forward and backward only; the third value lets the tests show that
    // any other ordinal is refused.
    public enum IndexDirection { forward, backward, unsupported }

    private QZDictionaryLookup() {}

    public static native long getLookupNative(Object book, String initText, String name);
    public static native boolean isIndexSupported(Object book);
    public static native ArrayList<String> getIndices(Object book);
    public static native ArrayList<QZDictionaryLookupIndexItem> getIndexWordList(
            Object book, String word, int count);
    public static native ArrayList<QZDictionaryLookupIndexItem> getIndexWordList(
            Object book, int pid, int count, IndexDirection direction);
    public static native QZDictionaryLookupIndexItem getIndexWordFrom(
            Object book, int pid, int count, IndexDirection direction);
}
