// The page's two inputs as clips: a user's video file, frame by frame, or a
// picture, which is a still clip (the same frame at every index). Frames are
// decoded on the main thread by seeking an HTMLVideoElement and drawing it
// on a canvas; the browser does the decoding off the page's own work, so the
// page stays responsive while it waits.

// A still clip of an RGBA picture ({width, height, data}).
export function stillClip(name, picture) {
  return {
    name, still: true, frames: Infinity, rate: 0,
    width: picture.width, height: picture.height,
    async frame(index, width = picture.width, height = picture.height) {
      if (width === picture.width && height === picture.height) {
        return { width, height, data: picture.data.slice() };
      }
      const canvas = new OffscreenCanvas(picture.width, picture.height);
      canvas.getContext('2d').putImageData(new ImageData(picture.data.slice(), picture.width, picture.height), 0, 0);
      return pixels(canvas, width, height);
    },
  };
}

function pixels(source, width, height) {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(source, 0, 0, width, height);
  return context.getImageData(0, 0, width, height);
}

function once(target, event, timeout = 10000) {
  return new Promise((resolve, reject) => {
    const done = (settle, value) => {
      clearTimeout(timer);
      target.removeEventListener(event, onEvent);
      target.removeEventListener('error', onError);
      settle(value);
    };
    const onEvent = (e) => done(resolve, e);
    const onError = () => done(reject, new Error('the browser cannot decode it'));
    const timer = setTimeout(() => done(reject, new Error(`no ${event} event`)), timeout);
    target.addEventListener(event, onEvent);
    target.addEventListener('error', onError);
  });
}

async function seek(video, time) {
  const seeked = once(video, 'seeked');
  video.currentTime = time;
  await seeked;
}

// The media time of the frame shown after seeking to `time` (null if the
// browser does not say), for the clip's rate: a seek that lands on the frame
// already shown presents none, so this one waits a second at most. On a
// busy machine the frame shown before the seek (a clip's first frame, just
// loaded) may still be presented while the seek is under way: its report,
// at `shownBefore`, says nothing of where the seek lands and is passed over.
async function seekFrame(video, time, shownBefore = null) {
  const shown = new Promise((resolve) => {
    if (!video.requestVideoFrameCallback) return resolve(null);
    const onFrame = (now, meta) => {
      if (shownBefore != null && Math.abs(meta.mediaTime - shownBefore) < 1e-6) {
        video.requestVideoFrameCallback(onFrame);
      } else {
        resolve(meta.mediaTime);
      }
    };
    video.requestVideoFrameCallback(onFrame);
  });
  await seek(video, time);
  return Promise.race([shown, new Promise((resolve) => setTimeout(() => resolve(null), 1000))]);
}

// A video file as a clip: its frame count and rate come from the media times
// of its last two frames (the browser says when each frame shows, not how
// many there are); frame i is the one shown in the middle of its interval.
export async function videoClip(file) {
  const video = document.createElement('video');
  video.muted = true;
  video.playsInline = true;
  video.preload = 'auto';
  // Kept in the document (out of sight) so that its frames are presented.
  video.style.cssText = 'position:fixed;left:0;top:0;width:2px;height:2px;opacity:0.01;pointer-events:none';
  document.body.append(video);
  video.src = URL.createObjectURL(file);
  await once(video, 'loadeddata');
  // (A recorded webm may not say its duration until it is sought to the end.)
  const first = video.currentTime;  // the loaded frame's time
  const last = await seekFrame(video, Number.isFinite(video.duration) ? video.duration : 1e9, first);
  let rate = 25;  // for a browser that does not say when frames show
  if (last != null && last > 0) {
    const before = await seekFrame(video, Math.max(0, last - 1e-4), last);
    if (before != null && last - before > 1e-4) rate = 1 / (last - before);
  }
  const frames = last != null ? Math.round(last * rate) + 1
                              : Math.max(1, Math.floor((Number.isFinite(video.duration) ? video.duration : 1) * rate));
  // The frame the element shows. After a seek, "seeked" may come before
  // the new frame is presented (an H.264 clip on a busy machine does that),
  // so a frame is drawn once the browser has presented it.
  let showing = -1;
  let shownTime = null;  // the media time of the frame last presented, if known
  const show = async (at) => {
    if (at === showing) return;
    showing = -1;
    const presented = seekFrame(video, (at + 0.5) / rate, shownTime).then((time) => {
      shownTime = time;
    });
    if (video.requestVideoFrameCallback) await presented;
    else await seek(video, (at + 0.5) / rate);
    showing = at;
  };
  let queue = Promise.resolve();  // one seek at a time
  return {
    name: file.name, file, still: false, frames, rate,
    width: video.videoWidth, height: video.videoHeight,
    frame(index, width = video.videoWidth, height = video.videoHeight) {
      const at = Math.min(Math.max(0, index), frames - 1);
      const result = queue.then(async () => {
        await show(at);
        return pixels(video, width, height);
      });
      queue = result.catch(() => {});
      return result;
    },
    close() { URL.revokeObjectURL(video.src); video.remove(); },
  };
}

export function openClip(file) {
  if (file.type.startsWith('video/') || /\.(webm|mp4|m4v|mov|mkv|ogv)$/i.test(file.name)) return videoClip(file);
  return createImageBitmap(file).then((bitmap) => stillClip(file.name, pixels(bitmap, bitmap.width, bitmap.height)));
}

// Which frame of each clip a transition step shows, as a splice pairs them:
// over an overlap of `length` frames, "from"'s last frames with "to"'s first.
// A still clip lasts as long as the other; two stills make a transition
// with no steps, drawn at any fraction.
export function overlapOf(from, to, longest) {
  if (from.still && to.still) return null;
  return Math.max(1, Math.min(from.frames, to.frames, longest));
}

export function stepFrames(from, to, length, step) {
  return {
    from: from.still ? 0 : from.frames - length + step,
    to: to.still ? 0 : step,
  };
}
