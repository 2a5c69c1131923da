// One head word of a dictionary's index and the pid of its entry.
package com.quorin.ebook.booklet.qzreader.impl;

public final class QZDictionaryLookupIndexItem {
    public final String title;
    public final int pid;

    public QZDictionaryLookupIndexItem(String title, int pid) {
        this.title = title;
        this.pid = pid;
    }
}
