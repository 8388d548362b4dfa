/*
 * Produces the log text of a protobuf message with secret values replaced. ToLogString copies the
 * message, and Blank walks the copy's set fields through reflection, recursing into nested
 * messages. BlankString replaces non-empty values of fields named in kSecretFields. BlankAny
 * unpacks Any payloads of this package, blanks them and packs them again. The caller's message is
 * only read; DebugString is taken of the blanked copy.
 */
#include "halvoran/websocketapi/LogString.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>

namespace Halvoran::WebSocketApi {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// These are full names as the descriptor reports them; IsSecretField compares them exactly, so a
// renamed field or message is no longer hidden.
constexpr std::array<std::string_view, 7> kSecretFields = {
    "Halvoran.WebSocketApi.DeviceInformation.password",
    "Halvoran.WebSocketApi.SetPrivateKeyRequest.key_content",
    // A store session token lets its holder change the certificate store.
    "Halvoran.WebSocketApi.AddCertificateToStoreRequest.session_token",
    "Halvoran.WebSocketApi.DeleteCertificateFromStoreRequest.session_token",
    "Halvoran.WebSocketApi.GetSessionStoreListRequest.session_token",
    "Halvoran.WebSocketApi.CreateCertificateStoreSessionResponse.session_token",
    "Halvoran.WebSocketApi.CommitCertificateStoreSessionRequest.session_token",
};

// Packed payloads can nest without end; past this depth a payload is hidden
// whole rather than walked.
constexpr int kMaxDepth = 100;

// Declared ahead because BlankAny and Blank call each other.
void Blank(Message& message, int depth);

// Reached for string and bytes fields alike. Empty values stay empty, so the log still shows
// whether a secret was set.
void BlankString(Message& message, FieldDescriptor const& field) {
    if (!IsSecretField(field.full_name())) {
        return;
    }
    auto const* reflection = message.GetReflection();
    if (field.is_repeated()) {
        // Each element of a repeated secret field is checked and replaced on its own.
        for (int i = 0; i < reflection->FieldSize(message, &field); ++i) {
            if (!reflection->GetRepeatedString(message, &field, i).empty()) {
                reflection->SetRepeatedString(&message, &field, i, std::string(kHiddenValue));
            }
        }
    } else if (!reflection->GetString(message, &field).empty()) {
        reflection->SetString(&message, &field, std::string(kHiddenValue));
    }
}

// A google.protobuf.Any: its value is decoded as the named message of this
// schema, blanked and packed again. A value that names one of our messages
// but does not decode cannot be checked, so it is hidden.
void BlankAny(Message& any, int depth) {
    auto const* descriptor = any.GetDescriptor();
    auto const* reflection = any.GetReflection();
    // Field numbers 1 and 2 of google.protobuf.Any are type_url and value.
    auto const* typeUrlField = descriptor->FindFieldByNumber(1);
    auto const* valueField = descriptor->FindFieldByNumber(2);
    std::string const typeUrl = reflection->GetString(any, typeUrlField);
    // The type name follows the last slash:
    // "type.googleapis.com/Halvoran.WebSocketApi.DeviceInformation" gives
    // Halvoran.WebSocketApi.DeviceInformation. Without a slash, the Any is left as it is.
    auto const slash = typeUrl.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    auto const* payloadType =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(typeUrl.substr(slash + 1));
    // Types unknown to the generated pool, or from another package, are left untouched and not
    // walked.
    if (payloadType == nullptr || payloadType->file()->package() != "Halvoran.WebSocketApi") {
        return;
    }
    auto const* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(payloadType);
    std::unique_ptr<Message> payload(prototype->New());
    // At the depth limit, or when the value does not parse as the named type, the whole value is
    // replaced.
    if (depth >= kMaxDepth || !payload->ParseFromString(reflection->GetString(any, valueField))) {
        reflection->SetString(&any, valueField, std::string(kHiddenValue));
        return;
    }
    Blank(*payload, depth + 1);
    // The blanked payload's serialised bytes replace the original value.
    reflection->SetString(&any, valueField, payload->SerializeAsString());
}

void Blank(Message& message, int depth) {
    // Any is recognised by its full name and handled through its type URL rather than walked field
    // by field.
    if (message.GetDescriptor()->full_name() == "google.protobuf.Any") {
        BlankAny(message, depth);
        return;
    }
    auto const* reflection = message.GetReflection();
    std::vector<FieldDescriptor const*> fields;
    // ListFields yields only fields that are set, so unset secrets are not touched.
    reflection->ListFields(message, &fields);
    for (auto const* field : fields) {
        switch (field->cpp_type()) {
            case FieldDescriptor::CPPTYPE_STRING:
                BlankString(message, *field);
                break;
            case FieldDescriptor::CPPTYPE_MESSAGE:
                if (field->is_repeated()) {
                    for (int i = 0; i < reflection->FieldSize(message, field); ++i) {
                        // Nested messages go one level deeper, but only BlankAny compares the
                        // depth with kMaxDepth.
                        Blank(*reflection->MutableRepeatedMessage(&message, field, i), depth + 1);
                    }
                } else {
                    Blank(*reflection->MutableMessage(&message, field), depth + 1);
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace

bool IsSecretField(std::string_view fullFieldName) {
    return std::find(kSecretFields.begin(), kSecretFields.end(), fullFieldName) != kSecretFields.end();
}

std::string ToLogString(google::protobuf::Message const& message) {
    // New makes an empty message of the same concrete type, so reflection on the copy sees the
    // original's full schema.
    std::unique_ptr<Message> copy(message.New());
    copy->CopyFrom(message);
    Blank(*copy, 0);
    return copy->DebugString();
}

}  // namespace Halvoran::WebSocketApi
