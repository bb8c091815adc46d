#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "BuildConfig.h"
#include "base/FailureReason.h"
#include "net/ServerApiEndpoints.h"

// Calls of the outside services the media work uses: object storage, OCR, flash speech
// recognition, the state of an asynchronous synthesis and SSML synthesis. Each gets its token
// or upload credentials from the maker's service first. Hosts and the synthesis app key are
// settings beside "api_domain". Messages handed back are UTF-8; a failure carries its cause
// (the transfer's, an unreadable answer, or for a file written the write's), none for a
// refusal that the message explains.

// Ten seconds per whole MiB; 0 (no limit of its own) below that.
int UploadTimeoutSeconds(uint64_t fileSize);
// kRecognizerWaitSeconds (30 s), or two seconds per whole minute of audio plus two when that is
// longer.
int RecognizerTimeoutSeconds(int durationSeconds);
// The synthesis output line for the page's output format: PCM only for exactly "wav".
const char* SsmlOutputFormat(const std::string& outputFormat);

// Uploads the file; fileUrl is then the public URL ("file_url" followed by the stored key).
StepResult UploadFileToStorage(QV_SERVICE_IDENTITY, const std::wstring& filePath,
                               std::string& fileUrl, std::string& message);
// Appends the recognised lines to text, each after a lone "\r" when text is not empty.
StepResult BaiduYunImageOcrToText(QV_SERVICE_IDENTITY, const std::wstring& imagePath,
                                  std::string& text, std::string& message);
// On success reply holds the recogniser's answer; on failure "code" -1 and "msg" describe a
// local failure, or the answer of the service is left there.
StepResult AliYunAudioRecognizer(QV_SERVICE_IDENTITY, const std::string& appKey,
                                 const std::wstring& audioPath, int durationSeconds,
                                 Json::Value& reply, const std::string& noiseThreshold);
// True when the query ended with HTTP 200 and a JSON answer, which the caller then reads. The
// product only locates the settings.
bool AliYunQueryTtsTask(const std::string& taskId, const std::string& requestId,
                        const std::string& token, Json::Value& reply,
                        const std::string& product = QV_BRAND_KEY_A);
// Writes the audio of the SSML text to outputPath.
StepResult MicrosoftTextConvertAudio(QV_SERVICE_IDENTITY, const std::string& ssml,
                                     const std::string& outputFormat,
                                     const std::wstring& outputPath, std::string& message);
