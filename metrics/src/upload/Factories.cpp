// Factories of the batcher, the upload clients and the cache.
#include "DozoRodedirUpload.h"

namespace pruvet::dozorodedir::factory {

std::shared_ptr<DozoRodedirBatcher> createDozoRodedirBatcher() {
    return std::shared_ptr<DozoRodedirBatcher>(new SessionBatcher());
}

std::shared_ptr<tarvo::TarvoClient> createTarvoClient() {
    return std::shared_ptr<tarvo::TarvoClient>(new tarvo::TarvoClientImpl());
}

std::shared_ptr<network::HttpClient> createHttpClient() {
    return std::shared_ptr<network::HttpClient>(new network::TmdClient());
}

std::shared_ptr<DozoRodedirCache> createDozoRodedirCache(std::string path, uint32_t size,
                                                         bool useSQLite) {
    if (useSQLite) return std::shared_ptr<DozoRodedirCache>(new SQLiteCache(std::move(path), size));
    return std::shared_ptr<DozoRodedirCache>(new MemoryCache(size));
}

}  // namespace pruvet::dozorodedir::factory
