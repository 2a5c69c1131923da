// Groups records into one batch object per pair of app session and reading session.
#include <map>

#include "DozoRodedirUpload.h"

namespace pruvet::dozorodedir {

std::list<Json::Value> SessionBatcher::batchAndConvertToJson(
    std::shared_ptr<std::vector<Record>> records) {
    std::map<std::shared_ptr<AppSession>, std::map<std::shared_ptr<ReadingSession>, Json::Value>>
        groups;
    if (records) {
        for (const Record& record : *records)
            groups[record.getAppSession()][record.getReadingSession()].append(record.toJson());
    }
    std::list<Json::Value> batches;
    for (const auto& [app, inner] : groups) {
        for (const auto& [reading, list] : inner) {
            Json::Value batch(Json::objectValue);
            batch["records"] = list;
            batch["app_session"] = app ? app->toJson() : Json::Value();
            batch["reading_session"] = reading ? reading->toJson() : Json::Value();
            batches.push_back(std::move(batch));
        }
    }
    return batches;
}

}  // namespace pruvet::dozorodedir
