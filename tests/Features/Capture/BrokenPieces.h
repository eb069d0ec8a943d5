/*
 * Two independent builders make whole audio files as bytes in memory, with no disk involved. The
 * AAC one runs the libavcodec encoder and puts its own header in front of each packet, so results
 * for different channel counts can be appended to one another and still be read frame by frame.
 * The WAV one writes a fixed header and copies the samples bit for bit, which is how NaN and
 * infinity survive.
 */
#pragma once

// Small damaged audio files, made in the test: AAC in ADTS frames whose
// channel count drops part way (each frame header names its own), and float
// WAV data holding NaN and infinity.

#include <QtCore/QByteArray>
#include <QtCore/QtEndian>

#include <cmath>
#include <limits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace Velto::Testing {

/// `seconds` of a 440 Hz tone on `channels` channels at 48 kHz as ADTS AAC.
inline QByteArray adtsTone(int channels, double seconds)
{
    const int rate = 48000;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext *enc = avcodec_alloc_context3(codec);
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc->sample_rate = rate;
    av_channel_layout_default(&enc->ch_layout, channels);
    enc->bit_rate = 64000;
    QByteArray out;
    // A failed open gives an empty array, so a caller can tell it from a tone by its size.
    if (avcodec_open2(enc, codec, nullptr) < 0) {
        avcodec_free_context(&enc);
        return out;
    }
    AVFrame *frame = av_frame_alloc();
    frame->nb_samples = enc->frame_size;
    frame->format = enc->sample_fmt;
    frame->sample_rate = rate;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    av_frame_get_buffer(frame, 0);
    AVPacket *packet = av_packet_alloc();
    const auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            // The 7-byte header: MPEG-4, no checksum, AAC-LC, 48 kHz, channels.
            const int length = packet->size + 7;
            // The length counts the header too and is spread over 13 bits. For 2 channels and a
            // 200-byte packet it is 207, and bytes 2 to 5 become 4C 80 19 FF.
            const unsigned char header[7] = {0xFF,
                                             0xF1,
                                             static_cast<unsigned char>((1 << 6) | (3 << 2) | (channels >> 2)),
                                             static_cast<unsigned char>(((channels & 3) << 6) | (length >> 11)),
                                             static_cast<unsigned char>((length >> 3) & 0xFF),
                                             static_cast<unsigned char>(((length & 7) << 5) | 0x1F),
                                             0xFC};
            out.append(reinterpret_cast<const char *>(header), 7);
            out.append(reinterpret_cast<const char *>(packet->data), packet->size);
            av_packet_unref(packet);
        }
    };
    const qint64 total = qint64(seconds * rate);
    // The last frame is filled whole: 0.1 s is 4800 samples, which at 1024 per frame gives five
    // frames, 5120 samples.
    for (qint64 at = 0; at < total; at += frame->nb_samples) {
        // The encoder may still hold the buffer of the frame sent before, so it must not be
        // overwritten in place.
        av_frame_make_writable(frame);
        for (int c = 0; c < channels; ++c) {
            auto *plane = reinterpret_cast<float *>(frame->extended_data[c]);
            for (int i = 0; i < frame->nb_samples; ++i)
                plane[i] = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(at + i) / rate));
        }
        frame->pts = at;
        avcodec_send_frame(enc, frame);
        drain();
    }
    // A null frame flushes the encoder; without it the packets it still holds back would be
    // missing from the end.
    avcodec_send_frame(enc, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    return out;
}

/// A mono 48 kHz float WAV file of `samples`.
inline QByteArray floatWav(const std::vector<float> &samples)
{
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const quint32 data = quint32(samples.size() * sizeof(float));
    // Format 3 is IEEE float. Three samples give 12 data bytes and a RIFF size of 48, since that
    // field leaves out its own first 8 bytes.
    QByteArray out = "RIFF" + le32(36 + data) + "WAVEfmt " + le32(16) + le16(3) + le16(1) + le32(48000)
                     + le32(48000 * 4) + le16(4) + le16(32) + "data" + le32(data);
    out.append(reinterpret_cast<const char *>(samples.data()), qsizetype(data));
    return out;
}

} // namespace Velto::Testing
