import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { installBridgeOverrides } from "./lib/bridge";
import { setFailureSink } from "./lib/failures";
import { notify } from "./store/notices";
import "./index.css";

setFailureSink(notify);
installBridgeOverrides();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
