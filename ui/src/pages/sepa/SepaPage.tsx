import { Placeholder } from "../../components/layout/Placeholder";

// NOT YET BUILT: this screen follows; its route and title are in src/routes.tsx.
export default function SepaPage() {
  return <Placeholder />;
}
