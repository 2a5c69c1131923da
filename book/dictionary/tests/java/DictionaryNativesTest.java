// Drives the dictionary natives from Java over the test dictionary: opening, lookups by head
// word, rule and stem, the head-word index, handles, and lookups from two threads.
import com.quorin.ebook.booklet.qzreader.impl.DictionaryLookupResult;
import com.quorin.ebook.booklet.qzreader.impl.LookupDictionary;
import com.quorin.ebook.booklet.qzreader.impl.QZDictionaryLookup;
import com.quorin.ebook.booklet.qzreader.impl.QZDictionaryLookup.IndexDirection;
import com.quorin.ebook.booklet.qzreader.impl.QZDictionaryLookupIndexItem;
import java.util.ArrayList;
import java.util.List;

public final class DictionaryNativesTest {
    static native long openBook(String path);
    static native void closeBook(long handle);

    // The reader's book object: the natives read its handle.
    static final class Book {
        long handle;
        Book(long handle) { this.handle = handle; }
    }

    private static int failures = 0;

    static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.out.println("FAILED: " + what);
        }
    }

    static void checkEq(Object expected, Object actual, String what) {
        check(expected == null ? actual == null : expected.equals(actual),
              what + ": expected " + expected + ", got " + actual);
    }

    static String headwords(List<DictionaryLookupResult> results) {
        if (results == null) return null;
        StringBuilder text = new StringBuilder();
        for (DictionaryLookupResult r : results) text.append(text.length() == 0 ? "" : ",").append(r.headword);
        return text.toString();
    }

    static String titles(List<QZDictionaryLookupIndexItem> items) {
        if (items == null) return null;
        StringBuilder text = new StringBuilder();
        for (QZDictionaryLookupIndexItem i : items) text.append(text.length() == 0 ? "" : ",").append(i.title);
        return text.toString();
    }

    static void lookups(LookupDictionary dictionary) {
        String[][] cases = {
            {"apple", "apple"},     // a head word
            {"Flies", "fly"},       // rule 0-ies;0+y, allowed by the entry
            {"walked", "walk"},     // rule id stored as 2.9 counts as 2
            {"jumped", null},       // the entry does not list that rule
            {"runed", "run"},       // a several-term entry: rule 2 only for run
            {"unran", "ran"},       // and rule 4 only for ran
            {"unrun", null},
            {"classes", "class"},   // found through the stems
            {"Co-Op", "coop"},      // normalised
            {"nothing", null},
            {"\uD83D\uDE00", "\uD83D\uDE00"},  // a head word outside the BMP, whole
            {"", null},
        };
        for (String[] c : cases) {
            checkEq(c[1], headwords(dictionary.lookup(c[0])), "lookup " + c[0]);
        }
    }

    public static void main(String[] args) throws Exception {
        System.load(args[1]);
        System.load(args[2]);
        long bookHandle = openBook(args[0]);
        check(bookHandle != 0, "the test dictionary opens");
        Book book = new Book(bookHandle);
        Book none = new Book(0);

        check(QZDictionaryLookup.isIndexSupported(book), "the book is a dictionary");
        check(!QZDictionaryLookup.isIndexSupported(none), "no book is no dictionary");
        checkEq("[in_in]", String.valueOf(QZDictionaryLookup.getIndices(book)), "indices");
        checkEq(null, QZDictionaryLookup.getIndices(none), "indices without a book");
        checkEq(0L, QZDictionaryLookup.getLookupNative(none, "", ""), "lookup without a book");
        checkEq(null, QZDictionaryLookup.getIndexWordList(none, "a", 3), "index without a book");

        long handle = QZDictionaryLookup.getLookupNative(book, "init", "name");
        check(handle != 0, "a lookup dictionary opens");
        LookupDictionary dictionary = new LookupDictionary(handle);
        checkEq("en", dictionary.getInLanguage(), "in language");
        checkEq("en", dictionary.getOutLanguage(), "out language");
        lookups(dictionary);

        List<DictionaryLookupResult> echoes = dictionary.lookup("echo");
        checkEq(40, echoes == null ? 0 : echoes.size(), "forty articles of one head word");

        List<DictionaryLookupResult> apple = dictionary.lookup("apple");
        check(apple != null && apple.size() == 1 && apple.get(0).start >= 0
              && apple.get(0).end > apple.get(0).start, "apple's pids");
        List<DictionaryLookupResult> box = dictionary.lookup("box");
        check(box != null && apple != null && box.get(0).start == apple.get(0).end + 1,
              "entries follow each other: box starts after apple ends");

        // The index pages.
        checkEq("box,class,Co-op", titles(QZDictionaryLookup.getIndexWordList(book, "box", 3)), "page at box");
        checkEq("apple,box", titles(QZDictionaryLookup.getIndexWordList(book, "?!", 2)), "page for punctuation");
        checkEq("box,class", titles(QZDictionaryLookup.getIndexWordList(book, "boxq", 2)), "page for a shortened word");
        checkEq("zebra", titles(QZDictionaryLookup.getIndexWordList(book, "zeb", 5)), "variant starting with the word");
        checkEq("zebras", titles(QZDictionaryLookup.getIndexWordList(book, "zebras", 5)), "variant equal to the word");
        int classPid = (int) dictionary.lookup("class").get(0).start;
        checkEq("apple,box", titles(QZDictionaryLookup.getIndexWordList(book, classPid, 2, IndexDirection.backward)), "page backward");
        checkEq("Co-op,fly", titles(QZDictionaryLookup.getIndexWordList(book, classPid, 2, IndexDirection.forward)), "page forward");
        QZDictionaryLookupIndexItem third = QZDictionaryLookup.getIndexWordFrom(book, classPid, 3, IndexDirection.forward);
        checkEq("jump", third == null ? null : third.title, "third entry after class");
        checkEq(null, QZDictionaryLookup.getIndexWordFrom(book, classPid, 30, IndexDirection.forward), "too few entries");
        checkEq(null, QZDictionaryLookup.getIndexWordList(book, classPid, 2, null), "no direction");
        checkEq(null, QZDictionaryLookup.getIndexWordList(book, classPid, 2, IndexDirection.unsupported), "ordinal 2");
        checkEq(null, QZDictionaryLookup.getIndexWordFrom(book, classPid, 1, IndexDirection.unsupported), "ordinal 2, one entry");
        checkEq(null, QZDictionaryLookup.getIndexWordFrom(none, classPid, 1, IndexDirection.forward), "entry without a book");
        checkEq(null, QZDictionaryLookup.getIndexWordList(none, classPid, 1, IndexDirection.forward), "page without a book");
        checkEq("box", titles(QZDictionaryLookup.getIndexWordList(book, "box", 1)), "a page of one entry");

        // Lookups from two threads at once.
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < 2; t++) {
            Thread thread = new Thread(() -> {
                for (int i = 0; i < 20; i++) lookups(dictionary);
            });
            threads.add(thread);
            thread.start();
        }
        for (Thread thread : threads) thread.join();

        // Handles: 0 changes nothing, the stored value destroys the dictionary.
        dictionary.deleteIt(0);
        checkEq(handle, dictionary.getHandle(), "deleteIt(0) keeps the handle");
        dictionary.deleteIt(handle);
        checkEq(0L, dictionary.getHandle(), "deleteIt clears the handle");
        checkEq(null, dictionary.lookup("apple"), "lookup after deleteIt");
        checkEq("", dictionary.getInLanguage(), "language after deleteIt");
        dictionary.deleteIt(handle);

        closeBook(bookHandle);
        if (failures != 0) {
            System.out.println(failures + " checks failed");
            System.exit(1);
        }
        System.out.println("all checks passed");
    }
}
