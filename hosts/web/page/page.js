// The page around the game: checks that the browser can run it, shows loading progress,
// unlocks sound on the first touch, offers the driver as window.spindle.command(...) and,
// once the game is on screen, installs the service worker that keeps it for offline play.
(function () {
  "use strict";

  var wasmBytes = Number(document.currentScript && document.currentScript.getAttribute("data-wasm-bytes")) || 0;

  var loader = document.getElementById("loader");
  var bar = document.getElementById("bar");
  var statusLine = document.getElementById("status");
  var message = document.getElementById("message");
  var canvas = document.getElementById("canvas");

  function showMessage(text) {
    loader.hidden = true;
    message.textContent = "";
    var p = document.createElement("p");
    p.textContent = text;
    message.appendChild(p);
    message.hidden = false;
    spindle.failed = text;
  }

  var resolveReady, resolveFirstFrame;
  var command = null;
  var spindle = (window.spindle = {
    /** Resolves once the game runs and commands are answered. */
    ready: new Promise(function (r) { resolveReady = r; }),
    /** Resolves with performance.now() of the first drawn frame. */
    firstFrame: new Promise(function (r) { resolveFirstFrame = r; }),
    firstFrameAt: null,
    failed: null,
    /** One driver command (an object or its JSON text); answers the parsed JSON reply. */
    command: function (cmd) {
      if (!command) return { error: "the game is still loading" };
      // Through the heap: a text handed over as a string would be copied onto the stack.
      var text = new TextEncoder().encode(typeof cmd === "string" ? cmd : JSON.stringify(cmd));
      var room = Module._spindle_command_room(text.length);
      if (room) Module.HEAPU8.set(text, room);
      return JSON.parse(command());
    },
    /** Heap bytes in use inside the game (for memory checks). */
    memoryBytes: function () { return Module._spindle_memory_bytes ? Module._spindle_memory_bytes() : null; },
  });

  var noWebGl2 = "Spindle needs WebGL 2, which this browser does not offer or has turned off. " +
                 "Please open it in an up-to-date Chrome, Firefox, Safari or Edge, with hardware acceleration on.";
  // Feature checks first: a clear word beats a blank screen.
  if (typeof WebAssembly !== "object") {
    showMessage("Spindle needs WebAssembly, which this browser does not offer. Please open it in an up-to-date browser.");
    return;
  }
  if (typeof WebGL2RenderingContext !== "function") {
    showMessage(noWebGl2);
    return;
  }

  // The code is fetched at once, alongside the WebGL check below (the network does not need the
  // page's thread, which the check holds); a browser that turns the context down after all has
  // the download cancelled. The code compiles as it comes in.
  var download = typeof AbortController === "function" ? new AbortController() : null;
  var wasm = { loaded: 0, total: 0 };
  var wasmModule = fetch("spindle.wasm", { credentials: "same-origin", signal: download ? download.signal : undefined })
    .then(function (response) {
      if (!response.ok) throw new Error("spindle.wasm: HTTP " + response.status);
      // A compressed download's length is not the code's: the build wrote that down.
      wasm.total = wasmBytes || (response.headers.get("Content-Encoding") ? 0 : Number(response.headers.get("Content-Length")) || 0);
      // Compiles while it downloads, counting the bytes on a second copy of the stream.
      if (WebAssembly.compileStreaming && response.body && response.body.tee) {
        var streams = response.body.tee();
        countStream(streams[1], wasm);
        return WebAssembly.compileStreaming(new Response(streams[0], { headers: { "Content-Type": "application/wasm" } }));
      }
      return response.arrayBuffer().then(function (bytes) {
        wasm.loaded = wasm.total = bytes.byteLength;
        showProgress();
        return WebAssembly.compile(bytes);
      });
    });
  wasmModule.catch(function () {});  // a failure is reported where the code is instantiated

  // The game's screen is the canvas's CSS size times the device pixel ratio, as fingers and the
  // game's own sizes in pixels have it. The drawing buffer stops at twice the CSS size (a phone's
  // third pixel across costs the GPU more than half again, for detail the eye does not tell) and
  // is multisampled only below twice, where pixels are large enough for jagged edges to show.
  function drawingRatio() { return Math.min(window.devicePixelRatio || 1, 2); }
  function pixels(cssLength, ratio) { return Math.max(1, Math.round(cssLength * ratio)); }

  // The check makes the game's own context, with the game's attributes: the game then gets
  // this very context instead of paying for a second one. The drawing buffer gets its final
  // size (above) first, as resizing it later costs a new one.
  // The canvas's box is read with the loading cover out of the layout: the cover's text is the
  // page's first, and laying it out (the browser looks its fonts up then) takes longer than the
  // rest of the page.
  loader.hidden = true;
  var box = canvas.getBoundingClientRect();
  canvas.width = pixels(box.width, drawingRatio());
  canvas.height = pixels(box.height, drawingRatio());
  var gl = null;
  try {
    gl = canvas.getContext("webgl2", {
      alpha: false, depth: true, stencil: false, antialias: drawingRatio() < 2,
      premultipliedAlpha: true, preserveDrawingBuffer: false, powerPreference: "default",
    });
  } catch (e) {
    gl = null;
  }
  if (!gl) {
    if (download) download.abort();
    showMessage(noWebGl2);
    return;
  }
  gl = null;
  // The cover comes back only for a start slower than a moment: laying its text out takes the
  // page's thread, which the code's compiling needs, and a quick start needs no cover.
  setTimeout(function () { loader.hidden = spindle.firstFrameAt !== null || spindle.failed !== null; }, 150);

  // The canvas's size goes to the game when it changes (and once as the game starts), read
  // from the layout the browser has made anyway rather than asked of it every frame.
  var cssSize = [box.width, box.height];
  function reportCanvasSize() {
    var ratio = window.devicePixelRatio || 1;
    Module._spindle_canvas_resized(pixels(cssSize[0], ratio), pixels(cssSize[1], ratio),
                                   pixels(cssSize[0], drawingRatio()), pixels(cssSize[1], drawingRatio()),
                                   cssSize[0], cssSize[1]);
  }
  function watchCanvasSize() {
    // Every browser with WebGL2 but the oldest has it (zoom changes the box too).
    if (typeof ResizeObserver === "function")
      new ResizeObserver(function (entries) {
        var r = entries[entries.length - 1].contentRect;
        cssSize = [r.width, r.height];
        reportCanvasSize();
      }).observe(canvas);
    reportCanvasSize();
  }

  // Long presses open no menus and pinch gestures zoom nothing.
  document.addEventListener("contextmenu", function (e) { e.preventDefault(); });
  document.addEventListener("gesturestart", function (e) { e.preventDefault(); });
  document.addEventListener("dblclick", function (e) { e.preventDefault(); });

  // Browsers start audio only from a user gesture: the first touch end, click or key.
  var audio = { context: null };
  var unlockEvents = ["touchend", "pointerup", "mousedown", "keydown", "click"];
  function unlockAudio() {
    try {
      if (!audio.context) {
        var AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return;
        audio.context = new AC();
      }
      if (audio.context.state !== "running") audio.context.resume();
    } catch (e) {
      return;
    }
    if (audio.context.state === "running")
      unlockEvents.forEach(function (t) { document.removeEventListener(t, unlockAudio, true); });
  }
  unlockEvents.forEach(function (t) { document.addEventListener(t, unlockAudio, true); });

  // Progress of the one big download, the code with the packaged assets inside.
  function showProgress() {
    var loaded = wasm.loaded, total = wasm.total;
    var pct = total > 0 ? Math.min(100, Math.round((100 * loaded) / total)) : 0;
    bar.style.width = pct + "%";
    loader.setAttribute("aria-valuenow", String(pct));
    statusLine.textContent = pct < 100 ? "Loading… " + pct + "%" : "Starting…";
  }

  // Reads a stream to its end, counting bytes as they come.
  function countStream(stream, part) {
    var reader = stream.getReader();
    function pump() {
      return reader.read().then(function (step) {
        if (step.done) return;
        part.loaded += step.value.byteLength;
        showProgress();
        return pump();
      });
    }
    return pump().catch(function () {});
  }

  var Module = (window.Module = {
    canvas: canvas,
    spindleAudio: audio,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    // The code compiled meanwhile (above), given the runtime's imports.
    instantiateWasm: function (imports, receive) {
      wasmModule
        .then(function (module) {
          return WebAssembly.instantiate(module, imports).then(function (instance) { receive(instance, module); });
        })
        .catch(function (e) { showMessage("The game could not be loaded (" + e.message + "). Please reload the page."); });
      return {};
    },
    // Before the game's main: it starts on the canvas's size.
    onRuntimeInitialized: function () {
      command = Module.cwrap("spindle_command", "string", []);
      watchCanvasSize();
    },
    onSpindleEvent: function (name, detail) {
      if (name === "ready") {
        resolveReady();
      } else if (name === "firstframe") {
        spindle.firstFrameAt = performance.now();
        loader.hidden = true;
        resolveFirstFrame(spindle.firstFrameAt);
        // What can wait, waits for the first frame: the offline copy is fetched after it.
        setTimeout(installOfflineCopy, 0);
      } else if (name === "fatal") {
        showMessage(detail === "WebGL2 is not available"
          ? "Spindle needs WebGL 2, which this browser does not offer or has turned off."
          : "The game stopped: " + detail);
      }
    },
    onAbort: function (what) { showMessage("The game stopped unexpectedly (" + what + "). Please reload the page."); },
  });

  // The service worker (sw.js) keeps the page's files for the next visit and for play without
  // a network. Where it cannot run (no support, a file:// page, private modes) the game plays
  // as before; `spindle.offline` resolves true once the copy is complete, false otherwise.
  var resolveOffline;
  spindle.offline = new Promise(function (r) { resolveOffline = r; });
  function installOfflineCopy() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return resolveOffline(false);
    navigator.serviceWorker.register("sw.js").then(
      function () { return navigator.serviceWorker.ready.then(function () { resolveOffline(true); }); },
      function (e) {
        console.warn("spindle: no offline copy (" + e.message + ")");
        resolveOffline(false);
      });
  }

  showProgress();
  var script = document.createElement("script");
  script.src = "spindle.js";
  script.async = true;
  script.onerror = function () { showMessage("The game could not be loaded. Please check the connection and reload."); };
  document.body.appendChild(script);
})();
