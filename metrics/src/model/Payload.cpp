// Payloads and their builder: a schema and a shared object of typed fields.
#include <sstream>

#include "DozoRodedirRecords.h"

namespace pruvet::dozorodedir {

std::string toCompactJson(const Json::Value& value) {
    // A writer keeps no state between writes, so each thread keeps one.
    thread_local std::unique_ptr<Json::StreamWriter> writer = [] {
        Json::StreamWriterBuilder builder;
        builder["commentStyle"] = "None";
        builder["indentation"] = "";
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    std::ostringstream out;
    writer->write(value, &out);
    return out.str();
}

Payload::Payload(std::string schemaName, int32_t schemaVersion, std::shared_ptr<Json::Value> fields)
    : schemaName_(std::move(schemaName)),
      schemaVersion_(schemaVersion),
      fields_(std::move(fields)) {}

Payload::Builder::Builder(std::string schemaName, uint32_t schemaVersion)
    : schemaName_(std::move(schemaName)),
      schemaVersion_(schemaVersion),
      fields_(std::make_shared<Json::Value>(Json::nullValue)) {}

bool Payload::Builder::containsField(const std::string& name) const {
    return fields_->isObject() && fields_->isMember(name);
}

Payload::Builder& Payload::Builder::add(const std::string& name, Json::Value value) {
    if (!containsField(name)) (*fields_)[name] = std::move(value);
    return *this;
}

Payload::Builder& Payload::Builder::addInteger(std::string name, int32_t value) {
    return add(name, Json::Value(static_cast<Json::Int>(value)));
}

Payload::Builder& Payload::Builder::addLong(std::string name, int64_t value) {
    return add(name, Json::Value(static_cast<Json::Int64>(value)));
}

Payload::Builder& Payload::Builder::addDouble(std::string name, double value) {
    return add(name, Json::Value(value));
}

Payload::Builder& Payload::Builder::addBoolean(std::string name, bool value) {
    return add(name, Json::Value(value));
}

Payload::Builder& Payload::Builder::addString(std::string name, std::string value) {
    return add(name, value.empty() ? Json::Value(Json::nullValue) : Json::Value(value));
}

std::shared_ptr<Payload> Payload::Builder::build() const {
    return std::make_shared<Payload>(schemaName_, static_cast<int32_t>(schemaVersion_), fields_);
}

}  // namespace pruvet::dozorodedir
