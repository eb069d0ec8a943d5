/*
 * Encodes planar float to AAC in MPEG-4 files and decodes audio files back to planar float,
 * calling FFmpeg through a table of pointers that usable() checks first. The writer gathers blocks
 * in a FIFO, encodes them in the encoder's own frame size and hands the packets to the muxer; its
 * destructor encodes the rest and writes the trailer. The reader decodes one frame at a time into
 * its planes, and read() copies from them until the caller's count is met. An open() that throws
 * part way leaves the destructor to free what was already made.
 */
#include "Platform/Audio/AudioFiles.h"

#include "Platform/Audio/FfmpegLibraries.h"

#include <QtCore/QFileInfo>

#include <cmath>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace Velto::Platform {

namespace {

// Callers reach these only once create() or open() found the libraries.
const FfmpegApi &ff()
{
    return *ffmpegApi();
}

// The frames an AAC encoder puts in front of the audio.
constexpr int aacPriming = 1024;

void quietLibraries()
{
    // The encoder prints statistics at close, and a piece cut by a crash
    // makes the demuxer complain; failures reach callers as errors anyway.
    static std::once_flag once;
    // The log level is global to libavutil, so one call serves all readers and writers in the
    // process.
    std::call_once(once, [] { ff().av_log_set_level(AV_LOG_FATAL); });
}

// Opens the libraries (once); a program without them gets no file.
void usable()
{
    std::string why;
    if (!ffmpegApi(&why))
        throw AudioFileError(AudioFileError::Kind::failed, why);
    // This comes after the check because it already calls through the table.
    quietLibraries();
}

std::string avText(int code)
{
    // For a code it does not know, av_strerror() still writes a generic text.
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    ff().av_strerror(code, buf, sizeof buf);
    return buf;
}

class FfmpegWriter final : public AudioFileWriter {
public:
    ~FfmpegWriter() override { close(); }

    void open(const QString &path, const AudioFiles::Spec &spec)
    {
        using Kind = AudioFileError::Kind;
        const QByteArray file = path.toUtf8();
        // The container is named outright, so the path's extension has no say in it.
        int rc = ff().avformat_alloc_output_context2(&m_oc, nullptr, "mp4", file.constData());
        if (rc < 0 || !m_oc)
            throw AudioFileError(Kind::failed, "no MPEG-4 muxer: " + avText(rc));
        const AVCodec *codec = ff().avcodec_find_encoder_by_name("aac");
        if (!codec)
            throw AudioFileError(Kind::failed, "no AAC encoder");
        m_enc = ff().avcodec_alloc_context3(codec);
        m_enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_enc->sample_rate = int(spec.sampleRate);
        ff().av_channel_layout_default(&m_enc->ch_layout, spec.channels);
        m_enc->bit_rate = spec.bitRate;
        m_enc->time_base = AVRational{1, m_enc->sample_rate};
        // Such a container keeps the codec's setup data in its header rather than in the packets.
        // The flag must be set before avcodec_open2(), which produces that data.
        if (m_oc->oformat->flags & AVFMT_GLOBALHEADER)
            m_enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Pieces are encoded live, beside a call: the "fast" coder took a
        // fifth of the default coder's CPU here (10 ms a second of stereo
        // 48 kHz against 50), and 128 kbit/s leaves speech ample room.
        AVDictionary *codecOptions = nullptr;
        ff().av_dict_set(&codecOptions, "aac_coder", "fast", 0);
        rc = ff().avcodec_open2(m_enc, codec, &codecOptions);
        // The encoder leaves options it did not use in the dictionary, so it is freed before the
        // result is tested, on both paths.
        ff().av_dict_free(&codecOptions);
        if (rc < 0)
            throw AudioFileError(Kind::failed, "the AAC encoder refused the format: " + avText(rc));
        m_stream = ff().avformat_new_stream(m_oc, nullptr);
        // Copied only once the encoder is open, because the setup data the muxer needs exists from
        // then on.
        if (!m_stream || ff().avcodec_parameters_from_context(m_stream->codecpar, m_enc) < 0)
            throw AudioFileError(Kind::failed, "no audio stream");
        // Only a wish: avformat_write_header() may pick another time base, which is why drain()
        // rescales.
        m_stream->time_base = m_enc->time_base;
        if ((rc = ff().avio_open(&m_oc->pb, file.constData(), AVIO_FLAG_WRITE)) < 0)
            throw AudioFileError(Kind::missing, "cannot create the file: " + avText(rc));
        AVDictionary *options = nullptr;
        m_fragmented = spec.fragmented;
        if (m_fragmented)
            // An index up front and fragments cut by hand (write(nullptr)).
            ff().av_dict_set(&options, "movflags", "empty_moov+default_base_moof+frag_custom", 0);
        rc = ff().avformat_write_header(m_oc, &options);
        ff().av_dict_free(&options);
        if (rc < 0)
            throw AudioFileError(Kind::failed, "cannot write the file's header: " + avText(rc));
        // From here on close() may write a trailer, which libavformat allows only after a header.
        m_headerWritten = true;
        // Pushes the index out of the I/O buffer now, ahead of the first fragment.
        if (m_fragmented)
            ff().avio_flush(m_oc->pb);
        // The encoder sets frame_size when it opens (1024 for AAC-LC). Four frames are only the
        // starting room: the FIFO grows when a larger block is written.
        m_fifo = ff().av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, spec.channels, m_enc->frame_size * 4);
        m_frame = ff().av_frame_alloc();
        m_packet = ff().av_packet_alloc();
        if (!m_fifo || !m_frame || !m_packet)
            throw AudioFileError(Kind::failed, "out of memory");
        // Half a second in frames: 48000 gives 24000, 44100 gives 22050.
        m_fragmentFrames = int(spec.sampleRate / 2);
    }

    // Blocks need not match the encoder's frame. With 1024-frame encoding, a block of 1500 encodes
    // one frame and leaves 476 in the FIFO for the next call.
    bool write(const float *const *planes, int frames) override
    {
        // An empty block is no error, but it still reports an earlier failure.
        if (m_failed || frames <= 0)
            return !m_failed;
        // The FIFO's signature takes non-const planes, though writing to it only reads them.
        auto *data = reinterpret_cast<void **>(const_cast<float **>(planes));
        if (ff().av_audio_fifo_write(m_fifo, data, frames) < frames)
            return fail();
        while (ff().av_audio_fifo_size(m_fifo) >= m_enc->frame_size)
            if (!encode(m_enc->frame_size))
                return false;
        // The count moves in whole encoder frames, and the test runs once per write. At 48 kHz, 23
        // × 1024 = 23552 is not yet enough; 24 × 1024 = 24576 passes 24000 and cuts.
        if (m_fragmented && m_sinceCut >= m_fragmentFrames) {
            // Cut the fragment and put it on disk now, so a kill loses at
            // most the audio since.
            if (ff().av_write_frame(m_oc, nullptr) < 0)
                return fail();
            // The muxer's output may still sit in the I/O buffer; without this flush the fragment
            // would not have reached the file.
            ff().avio_flush(m_oc->pb);
            m_sinceCut = 0;
        }
        return true;
    }

private:
    // Returns false so callers can pass it straight on. Nothing resets the flag, so later writes
    // are refused and close() leaves out the trailer.
    bool fail()
    {
        m_failed = true;
        return false;
    }

    // Moves `frames` frames from the FIFO through the encoder and on to the muxer. The caller
    // makes sure the FIFO holds that many; a short read counts as a failure.
    bool encode(int frames)
    {
        // Size, format and layout must be set before av_frame_get_buffer(), which works out the
        // planes from them.
        m_frame->nb_samples = frames;
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = m_enc->sample_rate;
        if (ff().av_channel_layout_copy(&m_frame->ch_layout, &m_enc->ch_layout) < 0
            || ff().av_frame_get_buffer(m_frame, 0) < 0)
            return fail();
        if (ff().av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(m_frame->data), frames) < frames)
            return fail();
        // Timestamps count frames in the encoder's time base of 1/sample rate: 0, 1024, 2048 and
        // so on.
        m_frame->pts = m_pts;
        m_pts += frames;
        m_sinceCut += frames;
        const int rc = ff().avcodec_send_frame(m_enc, m_frame);
        // The encoder keeps its own reference to the data. Unreferencing also resets the frame's
        // fields, which is why each call fills them again.
        ff().av_frame_unref(m_frame);
        return rc >= 0 ? drain() : fail();
    }

    // Takes out the packets the encoder has ready. One frame in need not give one packet out, as
    // the encoder holds some audio back.
    bool drain()
    {
        for (;;) {
            const int rc = ff().avcodec_receive_packet(m_enc, m_packet);
            // EAGAIN means it wants more input, EOF that it has been flushed; both are a normal
            // end here.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return fail();
            ff().av_packet_rescale_ts(m_packet, m_enc->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            const int w = ff().av_write_frame(m_oc, m_packet);
            // av_write_frame() does not take over the packet's reference, so it is dropped here,
            // whether or not the write worked.
            ff().av_packet_unref(m_packet);
            if (w < 0)
                return fail();
        }
    }

    // The order matters: the FIFO's rest goes in first, then the null frame that flushes the
    // encoder, then the trailer, and only then is the file closed. After an earlier failure, or
    // without a header, it goes straight to freeing.
    void close()
    {
        if (m_headerWritten && !m_failed) {
            const int left = ff().av_audio_fifo_size(m_fifo);
            if (left > 0)
                encode(left); // the encoder takes a short last frame
            // A null frame tells the encoder that the input has ended, so drain() gets the packets
            // it still held.
            if (!m_failed && ff().avcodec_send_frame(m_enc, nullptr) >= 0)
                drain();
            ff().av_write_trailer(m_oc);
        }
        // avformat_free_context() does not close a file opened with avio_open(), so this must come
        // before it.
        if (m_oc && m_oc->pb)
            ff().avio_closep(&m_oc->pb);
        ff().avformat_free_context(m_oc);
        m_oc = nullptr;
        ff().avcodec_free_context(&m_enc);
        if (m_fifo)
            ff().av_audio_fifo_free(m_fifo);
        m_fifo = nullptr;
        ff().av_frame_free(&m_frame);
        ff().av_packet_free(&m_packet);
    }

    AVFormatContext *m_oc = nullptr;
    AVCodecContext *m_enc = nullptr;
    // Owned by m_oc and freed with it.
    AVStream *m_stream = nullptr;
    AVAudioFifo *m_fifo = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    int64_t m_pts = 0;
    // Frames sent to the encoder since the last fragment was cut.
    int m_sinceCut = 0;
    int m_fragmentFrames = 24000;
    bool m_fragmented = false;
    bool m_headerWritten = false;
    bool m_failed = false;
};

class FfmpegReader final : public AudioFileReader {
public:
    // These calls accept pointers that are still null, so a reader whose open() threw half way is
    // freed the same way.
    ~FfmpegReader() override
    {
        ff().avcodec_free_context(&m_dec);
        ff().avformat_close_input(&m_ic);
        ff().av_frame_free(&m_frame);
        ff().av_packet_free(&m_packet);
        ff().swr_free(&m_swr);
    }

    void open(const QString &path)
    {
        using Kind = AudioFileError::Kind;
        // A directory fails this test too and counts as missing.
        if (!QFileInfo(path).isFile())
            throw AudioFileError(Kind::missing, "no such file: " + path.toStdString());
        const QByteArray file = path.toUtf8();
        int rc = ff().avformat_open_input(&m_ic, file.constData(), nullptr, nullptr);
        if (rc < 0)
            throw AudioFileError(rc == AVERROR(ENOENT) || rc == AVERROR(EACCES) ? Kind::missing : Kind::unreadable,
                                 "cannot open " + path.toStdString() + ": " + avText(rc));
        if ((rc = ff().avformat_find_stream_info(m_ic, nullptr)) < 0)
            throw AudioFileError(Kind::unreadable, "no audio in " + path.toStdString() + ": " + avText(rc));
        const AVCodec *codec = nullptr;
        // Picks one audio stream and finds its decoder; packets of other streams, such as cover
        // art, are skipped by index in decodeMore().
        m_index = ff().av_find_best_stream(m_ic, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (m_index < 0 || !codec)
            throw AudioFileError(Kind::unreadable, "no audio stream in " + path.toStdString());
        m_dec = ff().avcodec_alloc_context3(codec);
        if (ff().avcodec_parameters_to_context(m_dec, m_ic->streams[m_index]->codecpar) < 0
            || ff().avcodec_open2(m_dec, codec, nullptr) < 0)
            throw AudioFileError(Kind::unreadable, "cannot decode " + path.toStdString());
        // These are fixed for the life of the reader: takeSamples() refuses a frame that differs
        // from them.
        m_channels = m_dec->ch_layout.nb_channels;
        m_rate = m_dec->sample_rate;
        if (m_channels <= 0 || m_rate <= 0)
            throw AudioFileError(Kind::unreadable, "no audio format in " + path.toStdString());
        m_frame = ff().av_frame_alloc();
        m_packet = ff().av_packet_alloc();
        m_planes.resize(size_t(m_channels));
    }

    double sampleRate() const override { return m_rate; }
    int channels() const override { return m_channels; }

    // With 1024-frame decoding and a `max` of 1500, it copies one whole frame and 476 of the next,
    // and m_at stays at 476 for the following call. Fewer than `max` come back only at the end or
    // before a failure.
    int read(float *const *planes, int max) override
    {
        // A failure after some frames of this call were read is given on
        // the next call, so those frames are not lost with it.
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
        int done = 0;
        while (done < max) {
            if (m_at < m_planes[0].size()) {
                const int n = std::min(max - done, int(m_planes[0].size() - m_at));
                for (int c = 0; c < m_channels; ++c)
                    std::copy_n(m_planes[size_t(c)].data() + m_at, n, planes[c] + done);
                m_at += size_t(n);
                done += n;
                continue;
            }
            try {
                if (!decodeMore())
                    break;
            } catch (const AudioFileError &) {
                if (done == 0)
                    throw;
                m_failure = std::current_exception();
                break;
            }
        }
        return done;
    }

private:
    // Fills the planes with the next decoded frame; false at the end.
    bool decodeMore()
    {
        using Kind = AudioFileError::Kind;
        // Asks the decoder for a frame first and feeds it a packet only when it says EAGAIN, since
        // one packet may give several frames or none.
        for (;;) {
            int rc = ff().avcodec_receive_frame(m_dec, m_frame);
            if (rc >= 0) {
                takeFrame();
                ff().av_frame_unref(m_frame);
                return true;
            }
            if (rc == AVERROR_EOF)
                return false;
            if (rc != AVERROR(EAGAIN))
                throw AudioFileError(Kind::failed, "decoding failed: " + avText(rc));
            // After the flush there is no more input to give, so a decoder still asking for some
            // is at its end.
            if (m_flushed)
                return false;
            rc = ff().av_read_frame(m_ic, m_packet);
            if (rc == AVERROR_EOF) {
                m_flushed = true;
                // The null packet makes the decoder hand out the frames it held back; the loop
                // goes on collecting them.
                ff().avcodec_send_packet(m_dec, nullptr);
                continue;
            }
            if (rc < 0)
                throw AudioFileError(Kind::failed, "reading failed: " + avText(rc));
            if (m_packet->stream_index == m_index) {
                if (!m_sawPacket) {
                    m_sawPacket = true;
                    // A fragmented file has no edit list telling the demuxer
                    // to drop the encoder's priming; drop it here.
                    size_t size = 0;
                    // Where the side data is present the decoder drops those samples itself, and
                    // skipping here as well would cut into the real audio.
                    if (m_dec->codec_id == AV_CODEC_ID_AAC
                        && !ff().av_packet_get_side_data(m_packet, AV_PKT_DATA_SKIP_SAMPLES, &size))
                        m_skip = aacPriming;
                }
                rc = ff().avcodec_send_packet(m_dec, m_packet);
            }
            // Comes before the error test, so a throw does not leave the packet's data held.
            ff().av_packet_unref(m_packet);
            if (rc < 0 && rc != AVERROR(EAGAIN))
                throw AudioFileError(Kind::failed, "decoding failed: " + avText(rc));
        }
    }

    // Skipping only moves the read position. With 1024 to skip, a 1024-frame block is passed over
    // whole; a 2048-frame one starts at 1024; a 960-frame one leaves 64 for the next.
    void takeFrame()
    {
        const int n = m_frame->nb_samples;
        m_at = 0;
        const int skip = std::min(m_skip, n);
        m_skip -= skip;
        takeSamples(n);
        m_at = size_t(skip);
    }

    void takeSamples(int n)
    {
        // A stream that changes its channels or rate part way (a damaged
        // piece) ends here: what came before stays readable.
        if (m_frame->ch_layout.nb_channels != m_channels || m_frame->sample_rate != m_rate || !m_frame->extended_data)
            throw AudioFileError(AudioFileError::Kind::failed, "the audio format changed part way");
        for (auto &p : m_planes)
            p.resize(size_t(n));
        // The usual case for AAC: already planar float, so a plain copy per channel. extended_data
        // is used because data holds only the first eight planes.
        if (m_frame->format == AV_SAMPLE_FMT_FLTP) {
            for (int c = 0; c < m_channels; ++c) {
                const auto *plane = reinterpret_cast<const float *>(m_frame->extended_data[c]);
                if (!plane)
                    throw AudioFileError(AudioFileError::Kind::failed, "a decoded frame lacks a channel");
                std::copy_n(plane, n, m_planes[size_t(c)].data());
            }
            silenceNonFinite();
            return;
        }
        // Other decoders: convert to planar float at the same rate.
        if (!m_swr) {
            // Made once, from the first frame that needs it. Both rates are the same, so only the
            // sample layout changes and n frames of room are enough.
            if (ff().swr_alloc_set_opts2(&m_swr, &m_dec->ch_layout, AV_SAMPLE_FMT_FLTP, m_rate, &m_dec->ch_layout,
                                         AVSampleFormat(m_frame->format), m_rate, 0, nullptr)
                    < 0
                || ff().swr_init(m_swr) < 0)
                throw AudioFileError(AudioFileError::Kind::failed, "cannot convert the decoded samples");
        }
        std::vector<uint8_t *> out;
        for (auto &p : m_planes)
            out.push_back(reinterpret_cast<uint8_t *>(p.data()));
        const int got = ff().swr_convert(m_swr, out.data(), n, const_cast<const uint8_t **>(m_frame->extended_data), n);
        // Shrinks the planes to what was really produced; an error code, being negative, gives
        // empty planes.
        for (auto &p : m_planes)
            p.resize(size_t(std::max(got, 0)));
        silenceNonFinite();
    }

    // A damaged file can decode to NaN or infinity, which would poison every
    // sum downstream (levels, the encoder); they are silence.
    void silenceNonFinite()
    {
        for (auto &p : m_planes)
            for (float &s : p)
                if (!std::isfinite(s))
                    s = 0.0f;
    }

    AVFormatContext *m_ic = nullptr;
    AVCodecContext *m_dec = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    SwrContext *m_swr = nullptr;
    int m_index = -1;
    int m_channels = 0;
    int m_rate = 0;
    bool m_flushed = false;
    bool m_sawPacket = false;
    // Frames still to drop from the start of the decoded audio.
    int m_skip = 0;
    std::vector<std::vector<float>> m_planes;
    // Next unread frame in m_planes; equal to their size when they are used up.
    size_t m_at = 0;
    std::exception_ptr m_failure;
};

} // namespace

std::unique_ptr<AudioFileWriter> FfmpegAudioFiles::create(const QString &path, const Spec &spec)
{
    // Must come first: the writer's methods, its destructor included, use the table unchecked.
    usable();
    auto w = std::make_unique<FfmpegWriter>();
    w->open(path, spec);
    return w;
}

std::unique_ptr<AudioFileReader> FfmpegAudioFiles::open(const QString &path)
{
    usable();
    auto r = std::make_unique<FfmpegReader>();
    r->open(path);
    return r;
}

} // namespace Velto::Platform
