import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { installBridgeOverrides, startKeepAlive } from "./lib/bridge";
import { setFailureSink } from "./lib/failures";
import { notify } from "./store/notices";
import "./index.css";

setFailureSink(notify);
installBridgeOverrides();
startKeepAlive();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
