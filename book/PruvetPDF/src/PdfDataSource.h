// Sources of a PDF document's bytes as the engine reads them: the interface, a source of
// nothing, a file on disk and a page cache in front of another source.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdio>
#include <memory>
#include <string>

namespace PruvetPDF {

class IDataSource {
  public:
    virtual ~IDataSource() = default;
    // The total number of bytes.
    virtual int getSize() = 0;
    // Copies up to `length` bytes from `offset` into the buffer; the number delivered, 0 for a
    // failure or nothing.
    virtual int read(int offset, unsigned char* buffer, int length) = 0;
};

class NullDataSource : public IDataSource {
  public:
    int getSize() override { return 0; }
    int read(int, unsigned char*, int) override { return 0; }
};

// A shared data source that, made empty, holds a NullDataSource rather than nothing.
class DataSourcePtr : public boost::shared_ptr<IDataSource> {
  public:
    DataSourcePtr() : boost::shared_ptr<IDataSource>(new NullDataSource) {}
    DataSourcePtr(boost::shared_ptr<IDataSource> source)  // NOLINT: converts by design
        : boost::shared_ptr<IDataSource>(std::move(source)) {}
};

// A file opened for reading; its size is taken when it is opened.
class StdioFileSource : public IDataSource {
  public:
    // Throws std::runtime_error when the file cannot be opened or sized.
    explicit StdioFileSource(const std::string& path);
    ~StdioFileSource() override;
    StdioFileSource(const StdioFileSource&) = delete;
    StdioFileSource& operator=(const StdioFileSource&) = delete;
    int getSize() override { return size_; }
    // Throws std::runtime_error when the offset cannot be reached.
    int read(int offset, unsigned char* buffer, int length) override;

  private:
    std::FILE* file_;
    int size_;
};

// Serves reads from a cache of fixed-size pages of another source, fetching consecutive
// missing pages of one read with one read of the source and recycling the least recently used
// page once the cache is full.
class BufferedDataSource : public IDataSource {
  public:
    // Throws std::invalid_argument for a page size or page count of 0.
    BufferedDataSource(boost::shared_ptr<IDataSource> source, unsigned pageSize,
                       unsigned maxNumPages);
    ~BufferedDataSource() override;
    int getSize() override;
    // Throws std::invalid_argument for a negative offset or length. Returns `length`, or 0 when
    // the source fails or the read starts at or past the source's end; bytes past the end
    // come back as zeros.
    int read(int offset, unsigned char* buffer, int length) override;

  private:
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

}  // namespace PruvetPDF
