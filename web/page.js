// The page around the game: the loading bar, the first gesture that lets the sound play, the
// phone's fullscreen and portrait lock, and the offline copy. The game's own lines go to the
// console and, for the browser tests, to window.zelmorLog (the latest ones only).
"use strict";
(function () {
  var loading = document.getElementById("loading");
  var fill = loading.querySelector(".fill");
  var status = loading.querySelector(".status");
  var log = (window.zelmorLog = []);
  function keep(line) {
    log.push(line);
    if (log.length > 2000) log.splice(0, log.length - 2000);
  }
  function mb(n) { return (n / 1048576).toFixed(1) + " MB"; }

  window.Module = {
    canvas: document.getElementById("canvas"),
    print: function (line) {
      // Since the page began, for the benchmarks (the game's own clock starts with its program).
      if (window.zelmorFirstFrameMs === undefined && line.indexOf("first frame shown") === 0) {
        window.zelmorFirstFrameMs = performance.now();
        afterFirstFrame();
      }
      keep(line);
      console.log(line);
    },
    printErr: function (line) { keep(line); console.warn(line); },
    // The data file's packager reports "Downloading data... (loaded/total)".
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
      if (m) {
        var done = +m[1], total = +m[2];
        fill.style.width = (total > 0 ? (100 * done) / total : 0) + "%";
        status.textContent = mb(done) + " / " + mb(total);
      } else if (text) {
        status.textContent = text;
      }
    },
    onRuntimeInitialized: function () { loading.classList.add("done"); },
    onProgramExit: function (code) { keep("exit " + code); window.zelmorExit = code; },
    onAbort: function (what) {
      loading.classList.remove("done");
      loading.classList.add("failed");
      status.textContent = "Il gioco non è partito: " + what;
    },
  };

  // Browsers let sound play only after a gesture: the first one resumes the game's audio. On a
  // phone it also asks for the whole screen, held upright, where the browser allows it.
  var phone = matchMedia("(pointer: coarse)").matches;
  function gesture() {
    var sdl = window.Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== "running") sdl.audioContext.resume();
    if (phone && !document.fullscreenElement && document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen({ navigationUI: "hide" }).then(function () {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock("portrait");
      }).catch(function () {});
    }
  }
  ["pointerdown", "touchend", "keydown"].forEach(function (type) {
    window.addEventListener(type, gesture, { capture: true, passive: true });
  });

  // What the first frame does not need comes after it, so that nothing else shares the network
  // with the program and its data: the files listed in late-files.json (fetched into the game's
  // files, where it reads them), then the offline copy, whose first filling fetches the program
  // and the data a second time.
  function afterFirstFrame() {
    fetch("late-files.json").then(function (res) {
      if (!res.ok) throw new Error("late-files.json: " + res.status);
      return res.json();
    }).then(function (list) {
      return Promise.all(list.slice(0, 64).map(fetchIntoFiles));
    }).catch(function (e) {
      console.warn("files not fetched:", e);
    }).then(function () {
      window.zelmorLateFiles = true;
      // After the first visit the game starts without the network (sw.js).
      if ("serviceWorker" in navigator && window.isSecureContext) {
        navigator.serviceWorker.register("sw.js").catch(function (e) { console.warn("no offline copy:", e); });
      }
    });
  }
  // A file of the page's, under assets/, written where the game reads it (/assets/...).
  function fetchIntoFiles(rel) {
    if (typeof rel !== "string" || !/^assets\/[A-Za-z0-9_\/.-]{1,200}$/.test(rel) || rel.indexOf("..") >= 0)
      return Promise.reject(new Error("not a file of the game's: " + rel));
    return fetch(rel).then(function (res) {
      if (!res.ok) throw new Error(rel + ": " + res.status);
      return res.arrayBuffer();
    }).then(function (buf) {
      var FS = window.Module.FS, path = "/" + rel;
      FS.mkdirTree(path.substring(0, path.lastIndexOf("/")));
      // Whole or not at all: the game may look for it meanwhile.
      FS.writeFile(path + ".part", new Uint8Array(buf));
      FS.rename(path + ".part", path);
    });
  }
})();
