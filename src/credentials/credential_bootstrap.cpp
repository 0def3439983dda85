/*
 * Turns the fetched configuration document into API credential pairs. load_credentials builds the
 * address, calls the given fetch, hands the body to read_credential_document, and sets the status
 * and user message from whether any pair came out. restore_value puts each stored value back in
 * order before it enters the pool.
 */
#include "credentials/credential_bootstrap.h"

#include "common/gbk_literal.h"
#include "xml/xml_document.h"

namespace quorvane::credentials {

using namespace common::literals;

std::string restore_value(std::string_view stored, std::size_t length, std::size_t rotation) {
    // For example, stored "abcdefg" with length 7 and rotation 3 gives the tail "defg" and the
    // head "abc", so "defgabc".
    const std::size_t tail_length = std::min(length - rotation, stored.size());
    const std::size_t head_length = std::min(rotation, stored.size());
    std::string restored(stored.substr(stored.size() - tail_length));
    restored.append(stored.substr(0, head_length));
    return restored;
}

CredentialPool read_credential_document(std::string_view body) {
    CredentialPool pool;
    xml::XmlDocument document;
    document.load(body, true, true);
    // A child count that cannot be read counts as zero, so an empty or unparsable body yields an
    // empty pool. Children are addressed 1-based under "@1".
    const std::int32_t count = document.child_count("@1").value_or(0);
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::string path = "@1/@" + std::to_string(i);
        // A missing attribute is an empty value.
        const std::string appkey = document.attribute_at(path, "appkey").value_or("");
        const std::string appsecret = document.attribute_at(path, "appsecret").value_or("");
        pool.push_back({restore_value(appkey, kAppKeyLength, kAppKeyRotation),
                        restore_value(appsecret, kAppSecretLength, kAppSecretRotation)});
    }
    return pool;
}

std::string credential_document_address(std::string_view config_base) {
    return std::string(config_base) + "/logo.xml";
}

CredentialOutcome load_credentials(std::string_view config_base, const FetchBody& fetch) {
    CredentialOutcome outcome;
    outcome.pool = read_credential_document(fetch(credential_document_address(config_base)));
    // An empty pool, whether from a failed fetch or a document without children, is the only case
    // that sets a message and title.
    if (outcome.pool.empty()) {
        outcome.status = CredentialStatus::NoCredentials;
        outcome.message = "预定信息 加载失败，请重新启动--"_gbk;
        outcome.title = "提示"_gbk;
    } else {
        outcome.status = CredentialStatus::Loaded;
    }
    return outcome;
}

}  // namespace quorvane::credentials
