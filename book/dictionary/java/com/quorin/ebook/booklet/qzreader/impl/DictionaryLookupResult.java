// One lookup hit: the text under which the entry was found and its first and last pid.
package com.quorin.ebook.booklet.qzreader.impl;

public final class DictionaryLookupResult {
    public final String headword;
    public final long start;
    public final long end;

    public DictionaryLookupResult(String headword, long start, long end) {
        this.headword = headword;
        this.start = start;
        this.end = end;
    }
}
